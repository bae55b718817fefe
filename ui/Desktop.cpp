#include "Desktop.h"

#include "DisplayText.h"

#include <QApplication>
#ifndef Q_OS_WIN
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#endif
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QUrl>

namespace {

#ifndef Q_OS_WIN
const QString FileManagerService = QStringLiteral("org.freedesktop.FileManager1");

// How long the bus itself may take to list the services it can start: it
// answers at once, unlike a file manager that starts first.
constexpr int BusListingMs = 1000;
#endif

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

#ifndef Q_OS_WIN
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
    const QDBusMessage reply = bus.call(listing, QDBus::Block, BusListingMs);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        && reply.arguments().constFirst().toStringList().contains(FileManagerService);
}

// Asks the file manager on the bus to show the file, without waiting for
// it: one that starts first may take seconds, and the window goes on.
bool ShowOnBus(QDBusConnection& bus, const QString& path)
{
    if (!FileManagerAvailable(bus))
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        FileManagerService, QStringLiteral("/org/freedesktop/FileManager1"), FileManagerService,
        QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    return bus.send(call);
}

// Xdg-open is started on its own and not waited for: it may run the program
// it found in the foreground for as long as that is open.
bool OpenWithXdgOpen(const QString& folder)
{
    QProcess opener;
    opener.setProgram(QStringLiteral("xdg-open"));
    opener.setArguments({folder});
    opener.setStandardInputFile(QProcess::nullDevice());
    return opener.startDetached();
}
#endif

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

std::optional<QString> QtDesktop::AskText(QWidget* owner, const QString& title, const QString& label,
                                          const QString& preset)
{
    bool accepted = false;
    const QString text = QInputDialog::getText(owner, title, label, QLineEdit::Normal, preset, &accepted);
    if (!accepted)
        return std::nullopt;
    return text;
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

bool QtDesktop::Confirm(QWidget* owner, const QString& question, const QString& action)
{
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), question, QMessageBox::NoButton,
                    owner);
    const QPushButton* act = box.addButton(action, QMessageBox::AcceptRole);
    box.setDefaultButton(box.addButton(QMessageBox::Cancel));  // a stray Enter must not overwrite
    box.exec();
    return box.clickedButton() == act;
}

SaveChoice QtDesktop::AskToSave(QWidget* owner, const QString& question)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), question,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, owner);
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Save: return SaveChoice::Save;
    case QMessageBox::Discard: return SaveChoice::Discard;
    default: return SaveChoice::Cancel;
    }
}

bool QtDesktop::ShowInFileManager(const std::string& fileName)
{
    const QString path = QFileInfo(QFile::decodeName(QByteArray::fromStdString(fileName))).absoluteFilePath();
#ifdef Q_OS_WIN
    // Explorer opens the folder with the file chosen. Its words go as a list
    // (quoted by Qt where a name holds blanks), and no shell reads them.
    QProcess explorer;
    explorer.setProgram(QStringLiteral("explorer.exe"));
    explorer.setArguments({QStringLiteral("/n,"), QStringLiteral("/select,"), QDir::toNativeSeparators(path)});
    return explorer.startDetached();
#else
    QDBusConnection bus = QDBusConnection::sessionBus();
    return ShowOnBus(bus, path) || OpenWithXdgOpen(QFileInfo(path).absolutePath());
#endif
}

bool QtDesktop::RunDialog(QDialog& dialog)
{
    return dialog.exec() == QDialog::Accepted;
}
