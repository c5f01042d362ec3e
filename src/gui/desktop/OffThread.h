#pragma once

#include <functional>

namespace lw::gui {

// Runs a slow step on a thread of its own while this thread's event loop keeps running, so a
// window keeps painting and answering; returns once the step is done and rethrows what it
// threw. The caller locks whatever could start the step again meanwhile.
void RunOffUiThread(const std::function<void()>& step);

} // namespace lw::gui
