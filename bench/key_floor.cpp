// The floor for a key's way to the screen: the least a Qt program does to show a key's effect.
//   bench_key_floor label     each key press changes the text of one label
//   bench_key_floor box       each key press shows, or hides again, a box of six labels
//   bench_key_floor box-file  the same, and before each show a row is appended to rows.csv in
//                             the working folder and synced to the disk
//   bench_key_floor option    two key presses an option, as the first answer to an item on
//                             screen goes: the first checks the next of seven radio buttons in a
//                             box, gives it the focus and makes «Продолжить» usable; the second
//                             clears the radio buttons and greys «Продолжить» again
//   bench_key_floor item      three key presses an item, as an answer on screen goes: the first
//                             checks a radio button and makes «Продолжить» usable, the second
//                             gives «Продолжить» the focus, the third puts a new pair of
//                             word-wrapped statements into the box, clears the radio buttons and
//                             greys «Продолжить», whose focus moves on to the first radio button
// Its window, 600 × 350, is titled "key floor". Only the digit keys the bench sends act, each
// reaching the window: no child acts on them, so that nothing but the change itself is between
// the key and the screen.

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QWidget>

#include <QPushButton>

#include <array>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

enum class Mode { Label, Box, BoxFile, Option, Item };

class Floor : public QWidget {
public:
    explicit Floor(Mode mode) : mode_(mode)
    {
        setWindowTitle(QStringLiteral("key floor"));
        resize(600, 350);
        label_ = new QLabel(QStringLiteral("Утверждение № 1"), this);
        label_->setGeometry(145, 62, 150, 13);
        group_ = new QGroupBox(QStringLiteral("Результаты теста"), this);
        group_->setGeometry(40, 8, 377, 137);
        for (int i = 0; i < 6; ++i)
            (new QLabel(QStringLiteral("Осмысленность жизни ______ %1").arg(80 + i), group_))
                ->setGeometry(16, 32 + 16 * i, 200, 13);
        group_->hide();

        pair_ = new QGroupBox(this);
        pair_->setGeometry(56, 152, 425, 140);
        left_ = new QLabel(pair_);
        left_->setGeometry(16, 16, 169, 65);
        right_ = new QLabel(pair_);
        right_->setGeometry(240, 16, 172, 65);
        for (QLabel* statement : {left_, right_}) {
            statement->setWordWrap(true);
            statement->setAlignment(Qt::AlignCenter);
        }
        options_ = new QButtonGroup(this);
        for (int i = 0; i < 7; ++i) {
            auto* option = new QRadioButton(pair_);
            option->setGeometry(90 + 38 * i, 110, 17, 17);
            option->setFocusPolicy(mode == Mode::Label || mode == Mode::Box ? Qt::NoFocus : Qt::StrongFocus);
            options_->addButton(option, i);
        }
        next_ = new QPushButton(QStringLiteral("Продолжить"), this);
        next_->setGeometry(188, 300, 75, 25);
        next_->setAutoDefault(false);
        next_->setEnabled(false);
        next_->setVisible(mode == Mode::Option || mode == Mode::Item);
        ShowPair();
        pair_->setVisible(mode == Mode::Option || mode == Mode::Item);
        if (mode == Mode::BoxFile)
            rows_ = ::open("rows.csv", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }
    ~Floor() override
    {
        if (rows_ >= 0)
            ::close(rows_);
    }
    Floor(const Floor&) = delete;
    Floor& operator=(const Floor&) = delete;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // A modifier alone changes nothing, as in tul: the bench's Shift presses that carry its
        // commands to callgrind must cost both the same.
        const int key = event->key();
        if (event->isAutoRepeat() || key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
            key == Qt::Key_Meta)
            return;
        ++count_;
        switch (mode_) {
        case Mode::Label: label_->setText(QStringLiteral("Утверждение № %1").arg(count_ % 20 + 1)); break;
        case Mode::Box: group_->setVisible(group_->isHidden()); break;
        case Mode::BoxFile:
            if (group_->isHidden())
                AppendRow();
            group_->setVisible(group_->isHidden());
            break;
        case Mode::Option:
            if (count_ % 2)
                Answer(count_ / 2 % 7, Focus::To);
            else
                NextItem();
            break;
        case Mode::Item: StepThroughItem(); break;
        }
    }

private:
    // What tul's sheet row is: some 200 bytes, written with the file appended to, then synced.
    void AppendRow()
    {
        const std::string row = "floor;" + std::to_string(count_) + std::string(190, ';') + "\r\n";
        if (rows_ >= 0 && ::write(rows_, row.data(), row.size()) >= 0)
            ::fsync(rows_);
    }

    void StepThroughItem()
    {
        switch (count_ % 3) {
        case 1: Answer(count_ / 3 % 7, Focus::Stays); break;
        case 2: next_->setFocus(); break;
        default: NextItem(); break;  // the focus leaves the greyed «Продолжить» for the next in the chain
        }
    }

    enum class Focus { To, Stays };
    // An option checked, as an answer goes, and «Продолжить» made usable.
    void Answer(int option, Focus focus)
    {
        QAbstractButton* button = options_->button(option);
        if (focus == Focus::To)
            button->setFocus();
        button->setChecked(true);
        next_->setEnabled(true);
    }

    // The next item: a new pair, no option checked, «Продолжить» greyed.
    void NextItem()
    {
        ShowPair();
        next_->setEnabled(false);
    }

    void ShowPair()
    {
        static const std::array<const char*, 4> statements = {
            "Чаще всего я чувствую скуку и безразличие",
            "Чаще всего я полон сил и бодрости",
            "Я живу увлечённо, жизнь интересна",
            "Жизнь кажется мне однообразной и скучной",
        };
        const auto pair = static_cast<std::size_t>(count_ % 2) * 2;
        left_->setText(QString::fromUtf8(statements[pair]));
        right_->setText(QString::fromUtf8(statements[pair + 1]));
        // An exclusive group keeps one button checked; the item's new pair has none.
        options_->setExclusive(false);
        for (QAbstractButton* option : options_->buttons())
            option->setChecked(false);
        options_->setExclusive(true);
    }

    Mode mode_;
    int count_ = 0;
    QLabel* label_;
    QGroupBox* group_;
    QGroupBox* pair_;
    QLabel* left_;
    QLabel* right_;
    QButtonGroup* options_;
    QPushButton* next_;
    int rows_ = -1;
};

Mode ModeOf(const char* name)
{
    for (auto [word, mode] :
         {std::pair{"box", Mode::Box}, {"box-file", Mode::BoxFile}, {"option", Mode::Option}, {"item", Mode::Item}})
        if (std::strcmp(name, word) == 0)
            return mode;
    return Mode::Label;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    Floor floor(ModeOf(argc > 1 ? argv[1] : "label"));
    floor.show();
    return QApplication::exec();
}
