"""A speech server for Orca that speaks nothing and writes each utterance to the file named by
$TUL_ORCA_SPEECH, one a line; an utterance that does not interrupt the one before begins with "+ "."""
import os
from orca import speechserver

_server = None


class SpeechServer(speechserver.SpeechServer):
    @staticmethod
    def getFactoryName():
        return "tul speech log"

    @staticmethod
    def getSpeechServers():
        return [SpeechServer.getSpeechServer()]

    @staticmethod
    def getSpeechServer(info=None):
        global _server
        if _server is None:
            _server = SpeechServer()
        return _server

    @staticmethod
    def shutdownActiveServers():
        pass

    def __init__(self):
        super().__init__()
        self.path = os.environ.get("TUL_ORCA_SPEECH", "/dev/null")

    def getInfo(self):
        return ["tul speech log", "log"]

    def getVoiceFamilies(self):
        return []

    def _write(self, text):
        with open(self.path, "a", encoding="utf-8") as out:
            out.write(text.replace("\n", " ") + "\n")

    def speak(self, text=None, acss=None, interrupt=True):
        if text:
            self._write(("" if interrupt else "+ ") + text)

    def speakCharacter(self, character, acss=None):
        self._write("char " + character)

    def speakKeyEvent(self, event, acss=None):
        pass

    def sayAll(self, utteranceIterator, progressCallback):
        for context, acss in utteranceIterator:
            self._write("sayall " + context.utterance)

    def stop(self):
        pass

    def shutdown(self):
        pass

    def reset(self, text=None, acss=None):
        pass

    def increaseSpeechRate(self, step=5):
        pass

    def decreaseSpeechRate(self, step=5):
        pass

    def increaseSpeechPitch(self, step=0.5):
        pass

    def decreaseSpeechPitch(self, step=0.5):
        pass

    def updateCapitalizationStyle(self):
        pass

    def updatePunctuationLevel(self):
        pass
