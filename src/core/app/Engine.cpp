#include "core/app/Engine.h"

#include <sys/stat.h>

#include <cctype>
#include <filesystem>

#include "core/app/Payload.h"
#include "core/base/CodePage.h"
#include "core/base/Errors.h"
#include "core/base/Wipe.h"
#include "core/base/Stream.h"
#include "core/container/Blowfish.h"
#include "core/container/ECorruptFile.h"
#include "core/container/EWeakKey.h"
#include "core/container/THKStreams.h"
#include "core/crypto/TEllipticCurve.h"
#include "core/jpeg/TJPGComment.h"
#include "core/keys/KeyStore.h"

namespace lw {
namespace {

constexpr int kEncryptTries = 64;

bool NoPicture(const std::string& path)
{
    return path.empty() || path == Text(Msg::SelectPicture, Language::English) ||
           path == Text(Msg::SelectPicture, Language::French);
}

struct stat Status(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw EFileError("Cannot read", path, errno);
    return st;
}

int64_t FileSize(const std::string& path)
{
    return Status(path).st_size;
}

std::string LengthSuffix(size_t characters)
{
    return {static_cast<char>('0' + characters / 10 % 10), static_cast<char>('0' + characters % 10)};
}

// The container bytes that carry message under key; nothing when key is a weak Blowfish key,
// which would leave the text unencrypted.
std::optional<std::string> SaveContainer(const std::string& message, const std::string& key)
{
    THKStreams streams;
    streams.SetCompressed(true);
    streams.SetEncrypted(true);
    streams.SetKey(key);
    TMemoryStream memo(message);
    streams.AddStream("MEMO1", &memo);
    TMemoryStream image;
    try {
        streams.SaveToStream(image);
    } catch (const EWeakKey&) {
        return std::nullopt;
    }
    return image.TakeBytes();
}


// Characters of a password as its length suffix counts them; the strong form keys the NFC
// form, so the same form is counted.
size_t PasswordCharacters(const std::string& password, bool strong)
{
    if (!strong)
        return CountCharacters(password);
    std::string normalised = StrongPasswordBytes(password);
    ScopedWipe wipe(normalised);
    return CountCharacters(normalised);
}

void RunSlow(const SlowStepRunner& runner, const std::function<void()>& step)
{
    if (runner)
        runner(step);
    else
        step();
}

// The two digits behind the text tell a wrong password of another length; the text is the
// stream without them. Nothing when they do not match.
std::optional<std::string> WithoutLengthSuffix(std::string stream, size_t passwordChars)
{
    const size_t n = stream.size();
    if (n < 2 || !std::isdigit(static_cast<unsigned char>(stream[n - 2])) ||
        !std::isdigit(static_cast<unsigned char>(stream[n - 1])) ||
        static_cast<size_t>((stream[n - 2] - '0') * 10 + (stream[n - 1] - '0')) != passwordChars)
        return std::nullopt;
    stream.resize(n - 2);
    return stream;
}

template <class Result>
Result Refuse(Msg message)
{
    Result r;
    r.outcome = Outcome::Refused;
    r.message = message;
    return r;
}

template <class Result>
Result Fail(std::string reason)
{
    Result r;
    r.outcome = Outcome::Failed;
    r.message = Msg::Failed;
    r.reason = std::move(reason);
    return r;
}

ShowResult Shown(const std::string& comment, const std::string& stream)
{
    ShowResult result;
    result.outcome = Outcome::Done;
    result.message = Msg::DecodingDone;
    result.comment = comment;
    result.text = FromCodePage(stream);
    return result;
}

// SHOW of the strong form, a password message (asymmetric mode has named it so already).
ShowResult ShowStrong(const ShowRequest& request, const std::string& comment)
{
    using R = ShowResult;
    const size_t passwordChars = PasswordCharacters(request.password, true);
    if (passwordChars < kMinPasswordCharacters)
        return Refuse<R>(Msg::PasswordTooShort);
    if (request.checksPassed)
        request.checksPassed();
    // A header that asks too much is refused before anything is derived.
    if (!ReadStrongLimits(comment))
        return Refuse<R>(Msg::StrongDamaged);
    StrongOpened opened;
    RunSlow(request.runSlow, [&] { opened = OpenStrong(comment, request.password); });
    if (opened.status == StrongOpened::Status::BadPasswordOrChanged)
        return Refuse<R>(Msg::BadPasswordOrChanged);
    // The tag held, so a container that does not open was sealed so by its writer.
    auto stream = opened.status == StrongOpened::Status::Opened ? OpenMessageContainer(opened.container, {})
                                                                  : std::nullopt;
    WipeString(opened.container);
    if (!stream)
        return Refuse<R>(Msg::StrongDamaged);
    stream = WithoutLengthSuffix(std::move(*stream), passwordChars);
    if (!stream)
        return Refuse<R>(Msg::BadPasswordOrChanged);
    return Shown(comment, *stream);
}

}  // namespace

std::string DestinationName(const std::string& typed)
{
    const std::string ext = std::filesystem::path(typed).extension().string();
    const bool isJpg = ext.size() == 4 && ext[0] == '.' && std::toupper(static_cast<unsigned char>(ext[1])) == 'J' &&
                       std::toupper(static_cast<unsigned char>(ext[2])) == 'P' &&
                       std::toupper(static_cast<unsigned char>(ext[3])) == 'G';
    return isJpg ? typed : typed + ".jpg";
}

HideResult Hide(const HideRequest& request)
{
    using R = HideResult;
    if (NoPicture(request.picturePath))
        return Refuse<R>(Msg::NoPicture);
    if (request.message.empty())
        return Refuse<R>(Msg::NoText);
    // The message box holds at most this many; a longer text would not show there.
    if (CountCharacters(request.message) > kMaxMessageCharacters)
        return Refuse<R>(Msg::MessageTooLong);
    const bool strong = request.strong && request.mode == CipherMode::Symmetric;
    const size_t passwordChars = PasswordCharacters(request.password, strong);
    if (request.mode == CipherMode::Symmetric && passwordChars < kMinPasswordCharacters)
        return Refuse<R>(Msg::PasswordTooShort);
    if (request.mode == CipherMode::Symmetric && passwordChars > kMaxPasswordCharacters)
        return Refuse<R>(Msg::PasswordTooLong);
    // The strong form seals a container without a key of its own.
    std::string key = request.mode == CipherMode::Symmetric && !strong ? KeyTextToCodePage(request.password)
                                                                       : std::string();
    ScopedWipe wipeKey(key);
    // Blowfish counts its key's length in one byte: a longer key would silently wrap.
    if (key.size() > kBlowfishMaxKeyBytes)
        return Refuse<R>(Msg::KeyTooLong);
    if (request.mode == CipherMode::Asymmetric && !request.recipient)
        return Refuse<R>(Msg::NoRecipient);
    if (request.alreadyHidden)
        return Refuse<R>(Msg::AlreadyHidden);

    try {
        HideResult result;
        if (!request.destination.empty())
            result.destinationPath = request.destinationAsGiven ? request.destination : DestinationName(request.destination);
        result.writtenPath = result.destinationPath.empty() ? request.picturePath : result.destinationPath;

        std::string message = ToCodePage(request.message);
        std::optional<std::string> container;
        std::string exchangedValue;
        if (request.mode == CipherMode::Symmetric) {
            message += LengthSuffix(passwordChars);
            container = SaveContainer(message, key);
            if (!container)
                return Refuse<R>(Msg::WeakPassword);
        } else {
            const std::string& publicKey = request.recipient->publicKey;
            if (!IsValidPublicKey(publicKey, TMode::Hex))
                return Refuse<R>(Msg::InvalidPublicKey);
            TEllipticCurve curve;
            curve.SetIOMode(TMode::Hex);
            curve.SetKeyPublic(publicKey);
            // A weak session key would leave the text unencrypted: draw another number.
            for (int i = 0; i < kEncryptTries && !container; ++i) {
                curve.Encrypt();
                if (curve.KeySession().empty())
                    return Refuse<R>(Msg::InvalidPublicKey);
                container = SaveContainer(message, curve.KeySession());
            }
            if (!container)
                return Fail<R>("no usable session key could be drawn");
            exchangedValue = curve.ExchangedValue();
        }

        if (!strong)
            result.comment = EncodeComment(*container, exchangedValue);
        const size_t commentSize = strong ? StrongCommentSize(container->size()) : result.comment.size();
        if (commentSize > TJPGComment::kMaxComment)
            return Refuse<R>(Msg::MessageTooLong);

        const struct stat picture = Status(request.picturePath);
        if (picture.st_size > kMaxPictureBytes)
            return Refuse<R>(Msg::PictureTooLarge);
        // Root may write anyway; a picture its owner made read-only stays as it is.
        if (result.destinationPath.empty() && S_ISREG(picture.st_mode) && (picture.st_mode & 0222) == 0)
            return Refuse<R>(Msg::PictureReadOnly);
        struct stat replaced = picture;
        const bool inPlace = result.writtenPath == request.picturePath;
        if ((inPlace || ::stat(result.writtenPath.c_str(), &replaced) == 0) && S_ISREG(replaced.st_mode)
            && replaced.st_nlink > 1)
            result.otherLinks = replaced.st_nlink - 1;

        if (request.checksPassed && !request.checksPassed()) {
            HideResult cancelled;
            cancelled.outcome = Outcome::Cancelled;
            return cancelled;
        }
        if (strong)
            RunSlow(request.runSlow, [&] {
                result.comment = SealStrong(*container, request.password, request.strongLimits);
            });
        result.oldSize = picture.st_size;
        TJPGComment jpeg;
        jpeg.SetFileName(request.picturePath);
        jpeg.SetComment(result.comment);
        jpeg.WriteCommentTo(result.writtenPath);
        result.newSize = FileSize(result.writtenPath);
        result.outcome = Outcome::Done;
        result.message = Msg::CodingDone;
        return result;
    } catch (const std::exception& e) {
        return Fail<R>(e.what());
    }
}

ShowResult Show(const ShowRequest& request)
{
    using R = ShowResult;
    if (NoPicture(request.picturePath))
        return Refuse<R>(Msg::NoPicture);
    try {
        TJPGComment jpeg;
        jpeg.SetFileName(request.picturePath);
        jpeg.ReadComment();
        const std::string comment = jpeg.Comment();
        if (comment.empty())
            return Refuse<R>(Msg::NoMessage);
        // A message of the other mode is named before any password is checked or asked: no
        // password of this mode could ever open it.
        const HiddenWith hiddenWith = HowHidden(comment);
        if (request.mode == CipherMode::Symmetric && hiddenWith == HiddenWith::KeyPair)
            return Refuse<R>(Msg::HiddenForKeyPair);
        if (request.mode == CipherMode::Asymmetric && hiddenWith == HiddenWith::Password)
            return Refuse<R>(Msg::HiddenWithPassword);
        if (IsStrongComment(comment))
            return ShowStrong(request, comment);

        const size_t passwordChars = CountCharacters(request.password);
        std::optional<DecodedComment> decoded;
        std::string key;
        ScopedWipe wipeKey(key);
        if (request.mode == CipherMode::Symmetric && passwordChars < kMinPasswordCharacters)
            return Refuse<R>(Msg::PasswordTooShort);
        if (request.mode == CipherMode::Symmetric) {
            key = KeyTextToCodePage(request.password);
            if (key.size() > kBlowfishMaxKeyBytes)
                return Refuse<R>(Msg::KeyTooLong);
        }
        if (request.mode == CipherMode::Asymmetric) {
            // The key pair's password is asked only when there is something it could open.
            decoded = DecodeAsymmetricComment(comment);
            if (!decoded || decoded->container.size() < 2)
                return Refuse<R>(Msg::NoMessage);
            // A seed file that is missing or unseals to nothing (no owner) is no key pair.
            const auto owner = TKeyStore(request.keyFolder).OwnerName();
            if (!owner || owner->empty())
                return Refuse<R>(Msg::PrivateKeyMissing);
        }
        if (request.checksPassed)
            request.checksPassed();
        if (request.mode == CipherMode::Symmetric) {
            decoded = DecodeSymmetricComment(comment);
        } else {
            auto password = request.askKeyPairPassword ? request.askKeyPairPassword() : std::nullopt;
            std::string noPassword;
            ScopedWipe wipePassword(password ? *password : noPassword);
            if (!password) {
                ShowResult r;
                r.outcome = Outcome::Cancelled;
                return r;
            }
            auto passPhrase = TKeyStore(request.keyFolder).PassPhrase(*password);
            std::string noPhrase;
            ScopedWipe wipePhrase(passPhrase ? *passPhrase : noPhrase);
            // Removed or damaged while the password was typed.
            if (!passPhrase)
                return Refuse<R>(Msg::PrivateKeyMissing);
            TEllipticCurve curve;
            curve.SetIOMode(TMode::Hex);
            curve.SetPassPhrase(*passPhrase);
            curve.MakeKey();
            curve.SetExchangedValue(decoded->exchangedValue);
            curve.Decrypt();
            key = curve.KeySession();
        }
        // A comment that is not hexadecimal text, or too short to be a container, holds no message.
        if (!decoded || decoded->container.size() < 2)
            return Refuse<R>(Msg::NoMessage);
        if (key.empty())
            return Refuse<R>(Msg::BadPassword);

        auto stream = OpenMessageContainer(decoded->container, key);
        if (!stream)
            return Refuse<R>(Msg::BadPassword);
        if (request.mode == CipherMode::Symmetric) {
            stream = WithoutLengthSuffix(std::move(*stream), passwordChars);
            if (!stream)
                return Refuse<R>(Msg::BadPassword);
        }
        return Shown(comment, *stream);
    } catch (const std::exception& e) {
        return Fail<R>(e.what());
    }
}

PictureInfo Inspect(const std::string& picturePath)
{
    TJPGComment jpeg;
    jpeg.SetFileName(picturePath);
    jpeg.ReadComment();
    const std::string& comment = jpeg.Comment();
    PictureInfo info;
    {
        TFileStream file(picturePath, TFileStream::Mode::Read);
        char start[2] = {};
        info.isJpeg = file.Read(start, 2) == 2 && start[0] == '\xFF' && start[1] == '\xD8';
    }
    info.commentBytes = comment.size();
    info.roomBytes = TJPGComment::kMaxComment - std::min(comment.size(), TJPGComment::kMaxComment);
    const HiddenWith hiddenWith = HowHidden(comment);
    info.asymmetric = hiddenWith == HiddenWith::KeyPair;
    info.strong = IsStrongComment(comment);
    info.hasMessage = hiddenWith != HiddenWith::Nothing;
    return info;
}

HiddenWith HowHidden(std::string_view comment)
{
    // A container is at least its two flag bytes.
    auto holdsContainer = [](const std::optional<DecodedComment>& decoded) {
        return decoded && decoded->container.size() >= 2;
    };
    // The strong form is a password message too, whatever its header holds.
    if (IsStrongComment(comment))
        return HiddenWith::Password;
    const size_t lineEnd = comment.find("\r\n");
    if (lineEnd != std::string_view::npos && lineEnd <= 64 && holdsContainer(DecodeAsymmetricComment(comment)))
        return HiddenWith::KeyPair;
    if (holdsContainer(DecodeSymmetricComment(comment)))
        return HiddenWith::Password;
    return HiddenWith::Nothing;
}

}  // namespace lw
