// The event dispatch: every call from Qt into the program's code goes through
// HandlerAusfuehren. Nothing else in the program catches errors.
#pragma once

#include <exception>
#include <functional>

// An event handler of the program: OnClick, OnCreate.
using TNotifyEvent = std::function<void()>;

// Calls a handler of the program on behalf of Qt. Whatever it throws is
// caught here and handed to the error display, so no exception ever unwinds
// through Qt and the event loop carries on. When the outermost handler
// returns, the work queued by NachDemHandler runs first, then the error, if
// any, is shown. An empty handler does nothing.
void HandlerAusfuehren(const TNotifyEvent& handler);

// Queues work for the moment the outermost handler returns, before an error
// from that handler is shown. With no handler running, the work runs at once.
void NachDemHandler(std::function<void()> arbeit);

// Who shows an error that reached the dispatch; the application object puts
// itself here. Without one, the message goes to stderr.
using TFehlerbehandlung = void (*)(std::exception_ptr);
void SetzeFehlerbehandlung(TFehlerbehandlung behandlung);
