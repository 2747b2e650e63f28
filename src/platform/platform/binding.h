#pragma once

// Connecting a control's click to its handler: guarded (application.h), then what a screen
// reader reads and the focus settled on the new screen (speech.h, focus.h).

#include "platform/application.h"
#include "platform/controls.h"
#include "platform/speech.h"

#include <QAction>
#include <QObject>

#include <functional>
#include <utility>

namespace tul::platform {

// Connects a control's event to a handler that runs through RunGuarded, so that an
// exception escaping the handler is reported and never passes through Qt's dispatch.
// The event's own arguments are not passed on: no handler looks at them. Handlers never
// move the keyboard focus; once one has run, the focus is settled on the screen it left.
template <typename Sender, typename Signal>
QMetaObject::Connection Bind(Sender* sender, Signal signal, std::function<void()> handler)
{
    return QObject::connect(sender, signal, sender, [handler = std::move(handler)] {
        const FocusBeforeHandler before = NoteFocus();
        RunGuarded(handler);
        SettleScreenOfAllWindows(before);
    });
}

// The click event of each kind of control that has one.
inline void OnClick(QAction* item, std::function<void()> handler)
{
    Bind(item, &QAction::triggered, std::move(handler));
}

inline void OnClick(Button* button, std::function<void()> handler)
{
    Bind(button, &QAbstractButton::clicked, std::move(handler));
}

// A radio button "clicks" only when it becomes selected.
inline void OnClick(RadioButton* option, std::function<void()> handler)
{
    Bind(option, &RadioButton::Selected, std::move(handler));
}

}  // namespace tul::platform
