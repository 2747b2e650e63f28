/*
 * Gives the controls of a built window their accessible names and descriptions, one table row at a
 * time. Each row's control is found by object name and set at once; lambdas connected to caption
 * changes then keep the caption-dependent texts current. They hold copies of what they need from
 * the row, so the table may go after the call.
 */
#include "platform/speech.h"

#include "platform/controls.h"

#include <QStringList>

#include <stdexcept>
#include <string>
#include <vector>

namespace tul::platform {

namespace {

template <typename Control>
Control* Require(QWidget* window, const char* name)
{
    QWidget* found = window->objectName() == QLatin1String(name) ? window : window->findChild<QWidget*>(name);
    // The cast yields null for a missing widget and for one of another class, so both throw below.
    auto* control = qobject_cast<Control*>(found);
    if (!control)
        throw std::logic_error(std::string("no control to describe: ") + name);
    return control;
}

void SetDescription(QWidget* control, const QString& description)
{
    if (control->accessibleDescription() != description)
        control->setAccessibleDescription(description);
}

}  // namespace

void DescribeControls(std::span<const SpeechDesign> speech, QWidget* window)
{
    for (const SpeechDesign& row : speech) {
        auto* control = Require<QWidget>(window, row.name);
        if (row.spokenName)
            control->setAccessibleName(QString::fromUtf8(row.spokenName));
        // Comes after spokenName, so a name made from the caption replaces it.
        if (row.reading) {
            auto* label = Require<Label>(window, row.name);
            auto follow = [label, reading = row.reading] { label->setAccessibleName(reading(label->Caption())); };
            follow();
            QObject::connect(label, &Label::CaptionChanged, label, follow);
        }

        std::vector<const Label*> context;
        for (const char* name : row.contextLabels)
            if (name)
                context.push_back(Require<Label>(window, name));
        const QString description = QString::fromUtf8(row.description ? row.description : "");
        const QString format = QString::fromUtf8(row.context ? row.context : "");
        auto describe = [control, context, description, format] {
            QStringList captions;
            for (const Label* label : context)
                captions << label->Caption();
            // A null QString equals an empty one, so this finds any empty caption.
            if (format.isEmpty() || captions.contains(QString())) {
                SetDescription(control, description);
                return;
            }
            // One pass over the format: a caption that holds "%2" is read as it stands.
            const QString filled =
                captions.size() == 1 ? format.arg(captions[0]) : format.arg(captions[0], captions[1]);
            // With "Share", "%1 of %2" and captions "A" and "B", this gives "Share A of B".
            SetDescription(control, description.isEmpty() ? filled : description + u' ' + filled);
        };
        describe();
        // With control as context object, the connection ends when the control is destroyed.
        for (const Label* label : context)
            QObject::connect(label, &Label::CaptionChanged, control, describe);
    }
}

}  // namespace tul::platform
