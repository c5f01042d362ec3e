#include "gui/desktop/TVrCopyFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <vector>

#include "core/base/Errors.h"

namespace lw::gui {
namespace {

[[noreturn]] void Fail(const char* what, const QFile& file)
{
    throw EFileError(what, file.fileName().toStdString(), file.errorString().toStdString());
}

}  // namespace

void TVrCopyFile::Execute()
{
    // AfterCopy runs on every path, the failed ones too.
    struct After {
        TVrCopyFile* self;
        ~After()
        {
            if (self->AfterCopy)
                self->AfterCopy(self);
        }
    } after {this};
    Copy();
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

}  // namespace lw::gui
