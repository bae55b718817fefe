// The main window: the outline on the left, the form file's text on the
// right, the warnings of the clears in effect under it (the three panes
// divided by splitters the window remembers), the Open, Clear It, Save and
// Check buttons below, and the status bar with the code page the text is
// read in. The form itself is a FormDocument, which the window observes;
// the forms of its family that a clear changed are held in FamilyEdits.
#pragma once

#include "ClassReplacement.h"
#include "FamilyEdits.h"
#include "FormDocument.h"
#include "FormProject.h"
#include "UnitSteps.h"

#include <QStringList>

#include <QModelIndex>
#include <QWidget>

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Desktop;
class OutlineModel;
class OutlineView;
class ElidedLabel;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QSplitter;
class QTimer;
class QToolButton;
class QDragEnterEvent;
class QDropEvent;
class QPoint;
class QFrame;
class QLineEdit;
class QListWidget;
class ReplaceClassDialog;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QStatusBar;
class TextView;

class TForm1 : public QWidget, private DocumentObserver {
    Q_OBJECT

public:
    // The desktop answers the dialogs and shows messages; the real one when
    // none is given.
    explicit TForm1(std::shared_ptr<Desktop> desktop = nullptr, QWidget* parent = nullptr);
    ~TForm1() override;

    // Opens FileName as the Open button would once its dialog answered.
    void OpenFile(const std::string& fileName);
    // The same for a form read and outlined before the window was made.
    void OpenPrepared(PreparedForm&& form);

    const FormDocument& Document() const { return document; }
    // The unit beside the form, in step with the document's edits.
    const UnitSteps& Unit() const { return unit; }
    const ::LineList& Lines() const { return document.Lines(); }
    // How long a clear runs before it shows its progress and Cancel.
    void SetProgressDelay(int ms) { ProgressAfterMs = std::max(ms, 0); }
    std::size_t CountedLines() const { return document.Lines().size(); }
    // Every warning of the clears in effect, one a line, as the list shows
    // them (the list itself shows the first thousand).
    QStringList WarningLines() const;

protected:
    // Unsaved clears are not dropped without asking.
    void closeEvent(QCloseEvent* event) override;
    // A form file dropped on the window opens as Open would open it.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private slots:
    void btOpenClick();
    void Tree1Change(const QModelIndex& current);
    void Tree1SelectionChange();
    void Tree1Click();
    void Tree1ContextMenu(const QPoint& position);
    void SelectClassClick();
    void SelectChildrenClick();
    void edFilterChange(const QString& text);
    void BitBtn1Click();
    void BitBtn2Click();
    void SaveInPlaceClick();
    void SaveAsClick();
    void UndoClick();
    void RedoClick();
    void FindClick();
    void FindNextClick();
    void GoToLineClick();
    void Rich1MouseDown();
    void Rich1DoubleClick(std::size_t line);
    void cbCodePageChange(int index);
    void lstWarningsContextMenu(const QPoint& position);
    void CopyWarningsClick();
    void SaveWarningsClick();
    void ApplyFilter();
    void SaveOptionsChange();
    void ReplaceClassClick();
    void TakeRulesFromMapFile(ReplaceClassDialog& dialog, const std::string& oldClass);
    void lstWarningsClick(QListWidgetItem* item);
    void chkKeepPlaceClick(bool checked);
    void chkSaveAsTextClick(bool checked);
    void chkUpdateUnitClick(bool checked);
    void CheckClick();

private:
    void DocumentReset() override;
    void LinesChanged(const std::vector<std::size_t>& lines, ChangeCause cause) override;
    void DocumentStateChanged() override;
    void TextReplaced(ChangeCause cause) override;

    void CreateComponents();
    void LayOut();
    void Connect();
    void CreateShortcuts();
    // Asks about unsaved changes first; false when the user cancelled.
    bool OpenChosen(const std::string& fileName);
    void LoadDfm(const std::string& fileName);
    // What follows a form's arrival: the focus on its root entry, unmarked.
    void FormOpened();
    // Reads the text in the code page it states, or the user's.
    void ChooseTextEncoding();
    // Gives the document the line breaks and backups the user chose.
    void ApplySaveOptions();
    // The same for another form of the family, saved with it.
    void ApplySaveOptionsTo(FormDocument& form) const;
    void ShowLoadFailure(const std::string& fileName, const LoadStatus& status);
    void ShowFinishedSaves();
    // Marks the own lines of the chosen entries: the selected ones, or the
    // current one. Force marks again what is marked already.
    void MarkChosen(bool force);
    std::vector<QModelIndex> ChosenEntries() const;
    std::size_t HeaderOf(const QModelIndex& entry) const;
    void Recolour(const std::vector<std::size_t>& lines, ChangeCause cause);
    void UpdateButtons();
    void UpdateClearedEntries(const std::vector<std::size_t>& lines);
    void UpdateStatus();
    // True when one of Lines is an object's header the outline has no entry for.
    bool LacksEntryOf(const std::vector<std::size_t>& lines) const;
    // A message in the status bar, in place of its fields for a while.
    void Say(const QString& message);
    void FindFrom(std::size_t position);
    void PlaceViewAt(std::size_t header);
    // The warnings of the edit just made, kept with it so that the list
    // follows undo and redo.
    // A row of the warnings list that is no warning of the form's own
    // removal: a click goes to Line of the form, or says Where (another
    // file), or does nothing.
    struct ListedLine {
        QString text;
        std::optional<std::size_t> line;
        QString where;
    };
    void KeepWarnings(std::vector<RemovalWarning> warnings, std::vector<UnitWarning> unitWarnings, QStringList notes = {},
                      std::vector<ListedLine> family = {});
    void AddListedLine(const ListedLine& row);
    // Shows the warnings of the edits in effect.
    void ShowWarnings();
    QString WarningLine(const RemovalWarning& warning) const;
    QString WarningLine(const UnitWarning& warning) const;
    // Removes the marked objects, with a progress window and Cancel when it
    // takes longer than ProgressAfterMs. Cancelled is set when the user
    // cancelled; the removal is then complete, to be taken back.
    RemovalResult RemoveWithProgress(const RemovalOptions& options, bool& cancelled);
    // The headers of the objects the outline's menu speaks for: the selected
    // ones when it was opened on one of them, else the one it was opened on.
    std::vector<std::size_t> MenuObjects() const;
    // The class replacement of Headers by Rules, worked out, and what it
    // does to the unit when the unit follows.
    struct ReplacementWork {
        ClassReplacement form;
        std::optional<UnitPlan> unit;
        QStringList notes;
    };
    ReplacementWork PlanReplacement(const std::vector<std::size_t>& headers, const ReplacementRules& rules) const;
    QString ChangesText(const ReplacementWork& work) const;
    std::string ReplacementFailure(const ClassReplacement& plan) const;
    // How the removal of Headers reaches the forms that inherit or embed
    // them (the project read when one of them may reach another form).
    FamilyPlan PlanFamily(const std::vector<std::size_t>& headers, const RemovalOptions& options);
    // What the family's removal has to say, in the warnings list.
    std::vector<ListedLine> FamilyLines(const FamilyPlan& plan) const;
    // The unsaved forms of the family, by their names alone.
    QStringList FamilyNames() const;
    // Asks before the form object itself is cleared; true to go on.
    bool ConfirmRootClear();
    // The caret at Line, framed as the current line, brought into view.
    void ShowLine(std::size_t line);
    // Whether the form or its unit holds changes not saved.
    bool HasUnsavedChanges() const { return document.IsModified() || unit.IsModified() || Family.AnyModified(); }
    // Saves the form over its own file with the unit; false when the user
    // kept a file another program changed.
    bool SaveWithUnit();
    // Through the save dialog, preset to the form's full name; then the
    // saved message and the file manager. True when the form was saved;
    // false when the user cancelled or it failed.
    bool SaveForm();
    // Over the form's own file, without a dialog; the status bar says so.
    bool SaveInPlace();
    bool SaveOver(const std::string& fileName, SaveNotes& notes);
    // The form alone (with its unit when over its own file).
    bool SaveFormOver(const std::string& fileName, SaveNotes& notes, bool ownFile);
    // The family's other forms, then the form: all or none.
    bool SaveWithFamily(const std::string& fileName, SaveNotes& notes, bool ownFile);
    bool ConfirmOverwrite(const std::string& fileName);
    void ReportSaved(const std::string& fileName, const SaveNotes& notes);
    void ReportSavedInPlace(const std::string& fileName, const SaveNotes& notes);
    bool FormCloseQuery();
    void UpdateTitle();
    // Runs a command; an error that leaves it is shown, and the window goes on.
    template <class Command> void Handle(Command&& command);
    void ShowException(const char* message);

    QLineEdit* edFilter = nullptr;
    QTimer* filterTimer = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    ElidedLabel* lblFile = nullptr;
    QLabel* lblCounts = nullptr;
    QLabel* lblBinary = nullptr;
    QLabel* lblUnit = nullptr;
    QComboBox* cbCodePage = nullptr;
    // How saves end lines and keep earlier versions: a menu in the status bar.
    QToolButton* btSaveOptions = nullptr;
    QAction* actLineBreaksEditorConfig = nullptr;
    QAction* actLineBreaksKeep = nullptr;
    QAction* actLineBreaksCrLf = nullptr;
    QAction* actNumberedBackups = nullptr;
    QSplitter* splPanes = nullptr;
    QSplitter* splText = nullptr;
    QMenu* warningsMenu = nullptr;
    QMenu* outlineMenu = nullptr;
    QAction* actSelectClass = nullptr;
    QAction* actSelectChildren = nullptr;
    QAction* actReplaceClass = nullptr;
    QFrame* Panel1 = nullptr;
    QFrame* Panel2 = nullptr;
    QFrame* Panel3 = nullptr;
    TextView* Rich1 = nullptr;
    OutlineView* Tree1 = nullptr;
    QListWidget* lstWarnings = nullptr;
    QPushButton* btOpen = nullptr;
    QCheckBox* chkKeepPlace = nullptr;
    QCheckBox* chkSaveAsText = nullptr;
    QCheckBox* chkUpdateUnit = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* btCheck = nullptr;
    OutlineModel* outline = nullptr;

    FormDocument document;
    UnitSteps unit;
    // The header indices of the objects marked (navy), which Clear It
    // clears. A press in the text takes the colours off but keeps the
    // choice, as the outline keeps its entries.
    std::vector<std::size_t> MarkedHeaders;
    bool MarksShown = false;
    // The entry a context menu was opened on.
    QModelIndex MenuEntry;
    std::size_t ClearedObjects = 0;
    QString LastSearch;
    int ProgressAfterMs = 1000;
    // While a clear works on its own thread: the window does not close.
    bool Working = false;
    // The entries the filter hides from the outline's view now.
    std::vector<bool> EntriesHidden;
    // While set, a change of the outline's current entry marks nothing.
    bool QuietChoice = false;

    // The warnings of each edit, by the number of edits in effect after it.
    struct EditWarnings {
        std::vector<RemovalWarning> form;
        std::vector<UnitWarning> unit;
        QStringList notes;  // what a class replacement left to the user
        std::vector<ListedLine> family;  // what a removal did to the forms that inherit it
    };
    std::map<std::size_t, EditWarnings> WarningsOfEdits;

    // The other forms the edits changed, held until they are saved.
    FamilyEdits Family;
    // The forms around this one, read at the first removal that may reach
    // them and kept until another form is opened or a save changed files.
    std::optional<FormProject> Project;
    // The forms of the family the last save wrote besides the form.
    QStringList FamilySaved;
    // The findings of the last Check, shown until the form changes.
    std::vector<ListedLine> CheckRows;

    std::shared_ptr<Desktop> desktop;
};

// The program's one window, while it exists.
extern TForm1* Form1;
