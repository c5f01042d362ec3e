#include "gui/desktop/TVrCopyFile.h"

#include "core/base/AtomicFile.h"
#include "core/base/Errors.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <exception>
#include <sys/stat.h>
#include <vector>

namespace lw::gui {
namespace {

[[noreturn]] void Fail(const char* what, const QFile& file)
{
    throw EFileError(what, file.fileName().toStdString(), file.errorString().toStdString());
}

} // namespace

void TVrCopyFile::Execute()
{
    // AfterCopy runs on every path, the failed ones too. A failure of the copy is the one
    // the caller hears of; a failure inside AfterCopy reaches the caller like any other.
    try {
        Copy();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        try {
            if (AfterCopy)
                AfterCopy(this);
        } catch (...) {
        }
        std::rethrow_exception(failure);
    }
    if (AfterCopy)
        AfterCopy(this);
}

void TVrCopyFile::Copy()
{
    cancel_ = false;
    std::vector<char> buffer(size_t(qMax(1, BufferSize)));
    const QFileInfo sourceInfo(SourceFile);
    if (BeforeOpen && sourceInfo.exists())
        BeforeOpen(this, sourceInfo.size(), sourceInfo.lastModified());

    QFile source(SourceFile);
    if (!source.open(QIODevice::ReadOnly))
        Fail("Cannot open the file to copy", source);
    struct stat from { };
    if (::fstat(source.handle(), &from) != 0)
        throw EFileError("Cannot open the file to copy", SourceFile.toStdString(), errno);
    // A device or a pipe has no end to copy up to.
    if (!S_ISREG(from.st_mode))
        throw EFileError("Cannot copy", SourceFile.toStdString(), "it is not a regular file");
    // A copy onto the file itself would only put a new file in its place.
    struct stat to { };
    if (::stat(QFile::encodeName(DestFile).constData(), &to) == 0 && to.st_dev == from.st_dev
        && to.st_ino == from.st_ino)
        throw EFileError("Cannot copy", DestFile.toStdString(), "it is the file to copy");

    bool copy = true;
    if (Overwrite == TVrOverwriteMode::omEvent && QFileInfo::exists(DestFile) && BeforeOverwrite)
        BeforeOverwrite(this, copy);
    if (!copy)
        return;

    // The copy is a new file that takes the destination's place only once it is complete: a
    // failed or cancelled copy (a full disk) leaves the file that was there.
    TAtomicFile dest(QFile::encodeName(DestFile).toStdString());
    int64_t total = 0;
    qint64 got = 0;
    do {
        QCoreApplication::processEvents();
        got = source.read(buffer.data(), qint64(buffer.size()));
        if (got < 0)
            Fail("Cannot read the file to copy", source);
        dest.Stream().Write(buffer.data(), size_t(got));
        total += got;
        if (OnProgress)
            OnProgress(this, total, cancel_);
    } while (got == qint64(buffer.size()) && !cancel_);
    if (cancel_)
        return;
    if (CopyDateTime && !dest.WritesThrough()) {
        const timespec times[2] = { { 0, UTIME_OMIT }, from.st_mtim };
        if (::futimens(dest.Stream().Handle(), times) != 0)
            throw EFileError("Cannot set the time of", DestFile.toStdString(), errno);
    }
    dest.Commit();
}

} // namespace lw::gui
