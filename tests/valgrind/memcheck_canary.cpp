// Proof that the memory check sees what it must: a handler bound through the program's own
// binding reads a block it has just freed and leaves another unfreed, and run_memcheck.sh has
// to fail on both as errors in the program's own code. A suppression written too widely, a
// build that memcheck cannot see into, or a script that blames the toolkit instead would let
// this pass, and then the real check would prove nothing either.

#include "platform/binding.h"
#include "platform/controls.h"

#include <QSignalSpy>
#include <QTest>

namespace tul::canary {

// Through a volatile pointer, so that the compiler neither warns nor folds the read away.
int ReadAfterFree()
{
    int* volatile block = new int(7);
    delete block;
    return *block;  // NOLINT(clang-analyzer-cplusplus.NewDelete): the fault memcheck must find
}

int* Unfreed() { return new int(11); }

}  // namespace tul::canary

class tst_MemcheckCanary : public QObject {
    Q_OBJECT
private slots:
    void faultyHandler()
    {
        tul::platform::Button button;
        int read = 0;
        int* kept = nullptr;
        tul::platform::OnClick(&button, [&] {
            read = tul::canary::ReadAfterFree();
            kept = tul::canary::Unfreed();
        });
        button.click();
        QVERIFY(kept != nullptr);  // the handler ran
        (void)read;                // whatever the freed block held
        kept = nullptr;            // the only pointer to the block gone: definitely lost
    }
};

QTEST_MAIN(tst_MemcheckCanary)
#include "memcheck_canary.moc"
