// Handlers run for a caller that waits for their answer: the dispatch of
// Ereignis.h, with the error box of a failing handler put off until control
// is back in the event loop.
#pragma once

#include "platform/Ereignis.h"

// Runs a handler for a caller that waits for its answer while the handler
// runs, such as a screen reader's Press: through the dispatch, now, but the
// error box it causes opens only once control is back in the event loop, so
// that the caller has its answer first and is not held up while the box is
// open. From the failure until the box is up the windows take no input, so
// nothing slips in before the box.
void HandlerAusfuehrenFehlerDanach(const TNotifyEvent& handler);

// Whether such an error is on its way to its box: the windows count as
// blocked already.
bool FehlerUnterwegs();
