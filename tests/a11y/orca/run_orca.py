#!/usr/bin/env python3
"""Starts Orca with the speech log (tul_speech_log) for its speech server, so that what Orca would
say is written to the file $TUL_ORCA_SPEECH, one utterance a line, with no speech synthesizer and
no sound. The arguments go to Orca (for instance --debug-file=FILE)."""

import os
import runpy
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from orca import settings  # noqa: E402

settings.speechServerFactory = "tul_speech_log"
settings.speechFactoryModules = ["tul_speech_log"]
sys.argv = ["orca"] + sys.argv[1:]
runpy.run_path("/usr/bin/orca", run_name="__main__")
