#include "gui/desktop/TVrCopyFile.h"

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
    // Opening the destination would empty the source before a byte was read.
    struct stat to { };
    if (::stat(QFile::encodeName(DestFile).constData(), &to) == 0 && to.st_dev == from.st_dev
        && to.st_ino == from.st_ino)
        throw EFileError("Cannot copy", DestFile.toStdString(), "it is the file to copy");
    const QDateTime modified = source.fileTime(QFileDevice::FileModificationTime);

    bool copy = true;
    if (Overwrite == TVrOverwriteMode::omEvent && QFileInfo::exists(DestFile) && BeforeOverwrite)
        BeforeOverwrite(this, copy);
    if (!copy)
        return;

    QFile dest(DestFile);
    if (!dest.open(QIODevice::WriteOnly | QIODevice::Truncate))
        Fail("Cannot create the copy", dest);
    int64_t total = 0;
    qint64 got = 0;
    do {
        QCoreApplication::processEvents();
        got = source.read(buffer.data(), qint64(buffer.size()));
        if (got < 0)
            Fail("Cannot read the file to copy", source);
        if (dest.write(buffer.data(), got) != got)
            Fail("Cannot write the copy", dest);
        total += got;
        if (OnProgress)
            OnProgress(this, total, cancel_);
    } while (got == qint64(buffer.size()) && !cancel_);
    if (!dest.flush())
        Fail("Cannot write the copy", dest);
    if (CopyDateTime && modified.isValid())
        dest.setFileTime(modified, QFileDevice::FileModificationTime);
}

} // namespace lw::gui
