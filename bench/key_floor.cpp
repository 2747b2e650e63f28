// The floor for a key's way to the screen: the least a Qt program does to show a key's effect.
//   bench_key_floor label   each key press changes the text of one label
//   bench_key_floor box     each key press shows, or hides again, a box of six labels
// Its window, 450 × 250, is titled "key floor".

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QWidget>

#include <cstring>

namespace {

class Floor : public QWidget {
public:
    explicit Floor(bool box) : box_(box)
    {
        setWindowTitle(QStringLiteral("key floor"));
        resize(450, 250);
        label_ = new QLabel(QStringLiteral("Утверждение № 1"), this);
        label_->setGeometry(145, 62, 150, 13);
        group_ = new QGroupBox(QStringLiteral("Результаты теста"), this);
        group_->setGeometry(40, 8, 377, 137);
        for (int i = 0; i < 6; ++i)
            (new QLabel(QStringLiteral("Осмысленность жизни ______ %1").arg(80 + i), group_))
                ->setGeometry(16, 32 + 16 * i, 200, 13);
        group_->hide();
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->isAutoRepeat())
            return;
        if (box_)
            group_->setVisible(group_->isHidden());
        else
            label_->setText(QStringLiteral("Утверждение № %1").arg(++count_ % 20 + 1));
    }

private:
    bool box_;
    int count_ = 0;
    QLabel* label_;
    QGroupBox* group_;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    Floor floor(argc > 1 && std::strcmp(argv[1], "box") == 0);
    floor.show();
    return QApplication::exec();
}
