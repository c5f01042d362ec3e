#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>

namespace lw::gui {

enum class TVrOverwriteMode { omAlways, omEvent };

// Copies one regular file in blocks, letting the event loop run between blocks so the window
// stays alive and Terminate can stop the copy. The destination is written as the core writes
// every file (TAtomicFile): replaced whole once the copy is complete, so a copy that fails or
// is cancelled leaves the destination as it was. Open, read and write failures reach the
// caller as EFileError, and so does a destination that is the source itself. An exception
// thrown by AfterCopy reaches the caller too, unless the copy had already failed.
class TVrCopyFile {
public:
    QString SourceFile;
    QString DestFile;
    int BufferSize = 1024;
    TVrOverwriteMode Overwrite = TVrOverwriteMode::omAlways;
    bool CopyDateTime = true;

    std::function<void(TVrCopyFile*, bool& overwrite)> BeforeOverwrite;
    std::function<void(TVrCopyFile*, int64_t size, const QDateTime& modified)> BeforeOpen;
    std::function<void(TVrCopyFile*, int64_t bytesCopied, bool& cancel)> OnProgress;
    std::function<void(TVrCopyFile*)> AfterCopy;

    void Execute();
    void Terminate() { cancel_ = true; }

private:
    void Copy();

    bool cancel_ = false;
};

} // namespace lw::gui
