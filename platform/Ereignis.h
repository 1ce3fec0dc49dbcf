// How the program's event handlers are called.
#pragma once

#include <functional>

// An event handler of the program: OnClick, OnCreate.
using TNotifyEvent = std::function<void()>;

// Calls a handler of the program on behalf of Qt. Whatever it throws is caught
// here and shown by Application, so no exception ever unwinds through Qt, and
// the event loop carries on. Memo lines added while the handler runs are laid
// out once, when it returns.
void HandlerAusfuehren(const TNotifyEvent& handler);
