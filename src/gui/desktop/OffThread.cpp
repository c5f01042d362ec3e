#include "gui/desktop/OffThread.h"

#include <QEventLoop>
#include <exception>
#include <thread>

namespace lw::gui {

void RunOffUiThread(const std::function<void()>& step)
{
    std::exception_ptr failure;
    QEventLoop loop;
    std::thread worker([&] {
        try {
            step();
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // The loop also ends when the program quits meanwhile: the step still finishes first.
    loop.exec();
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace lw::gui
