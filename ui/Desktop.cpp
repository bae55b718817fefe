#include "Desktop.h"

#include "DisplayText.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>

namespace {

const QString FileManagerService = QStringLiteral("org.freedesktop.FileManager1");

std::optional<std::string> RunFileDialog(QWidget* owner, QFileDialog::AcceptMode mode, const std::string& preset)
{
    // No filter, no default extension, no folder of its own, and no question
    // before overwriting: the name is taken as the user gives it.
    QFileDialog dialog(owner);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.selectFile(QFile::decodeName(QByteArray::fromStdString(preset)));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
}

bool FileManagerAvailable(const QDBusConnection& bus)
{
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (bus.interface()->isServiceRegistered(FileManagerService).value())
        return true;
    // A file manager that the bus starts on demand is listed but not running.
    const QDBusMessage listing = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames"));
    const QDBusMessage reply = bus.call(listing, QDBus::Block, 2000);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        && reply.arguments().constFirst().toStringList().contains(FileManagerService);
}

} // namespace

QString ErrorDisplayText(std::string_view message)
{
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    return DecodeText(text);
}

std::optional<std::string> QtDesktop::OpenFileName(QWidget* owner, const std::string& preset)
{
    return RunFileDialog(owner, QFileDialog::AcceptOpen, preset);
}

std::optional<std::string> QtDesktop::SaveFileName(QWidget* owner, const std::string& preset)
{
    return RunFileDialog(owner, QFileDialog::AcceptSave, preset);
}

void QtDesktop::ShowMessage(QWidget* owner, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, QMessageBox::Ok, owner);
    box.exec();
}

void QtDesktop::ShowError(QWidget* owner, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), text, QMessageBox::Ok, owner);
    box.exec();
}

void QtDesktop::ShowInFileManager(const std::string& fileName)
{
    const QString path = QFileInfo(QFile::decodeName(QByteArray::fromStdString(fileName))).absoluteFilePath();
#ifdef Q_OS_WIN
    QProcess explorer;
    explorer.setProgram(QStringLiteral("explorer.exe"));
    explorer.setNativeArguments(QStringLiteral("/n, /select, \"%1\"").arg(QDir::toNativeSeparators(path)));
    explorer.startDetached();
#else
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (FileManagerAvailable(bus)) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            FileManagerService, QStringLiteral("/org/freedesktop/FileManager1"), FileManagerService,
            QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
        bus.asyncCall(call);
        return;
    }
    QProcess::startDetached(QStringLiteral("xdg-open"), {QFileInfo(path).absolutePath()});
#endif
}
