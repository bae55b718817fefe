/*
 * Lets the user enter a new class with rename, drop and set rules, and shows the lines they would
 * change. Each edit restarts a short timer; when it runs out, RulesEdited checks the fields and
 * either shows a problem or emits rulesChanged. The receiver can then read Rules and answer with
 * ShowChanges, which alone enables the Replace button. Form text is bytes in encoding_, so the
 * fields are encoded on the way out and decoded on the way in.
 */
#include "ReplaceClassDialog.h"

#include "FormValueSyntax.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QPlainTextEdit* RuleBox(const QString& name, const QString& placeholder, QWidget* parent)
{
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(name);
    box->setPlaceholderText(placeholder);
    // Tab moves to the next field instead of being typed into the rules.
    box->setTabChangesFocus(true);
    // Room for four lines of the box's own font, plus 12 pixels.
    box->setFixedHeight(box->fontMetrics().lineSpacing() * 4 + 12);
    return box;
}

// The lines of a box that are not blank, trimmed.
QStringList RuleLines(const QPlainTextEdit& box)
{
    QStringList lines;
    for (const QString& line : box.toPlainText().split(QLatin1Char('\n'))) {
        // Blank lines are skipped, so an empty box simply gives no rules.
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    }
    return lines;
}

} // namespace

ReplaceClassDialog::ReplaceClassDialog(const QString& chosen, TextEncoding encoding, QWidget* parent)
    : QDialog(parent), encoding_(encoding)
{
    setObjectName(QStringLiteral("ReplaceClassDialog"));
    setWindowTitle(QStringLiteral("Replace class"));
    newClass_ = new QLineEdit(this);
    newClass_->setObjectName(QStringLiteral("edNewClass"));
    newClass_->setPlaceholderText(QStringLiteral("TButton"));
    renames_ = RuleBox(QStringLiteral("edRenames"), QStringLiteral("Properties.ReadOnly = ReadOnly"), this);
    drops_ = RuleBox(QStringLiteral("edDrops"), QStringLiteral("Glyph\nStyle*"), this);
    sets_ = RuleBox(QStringLiteral("edSets"), QStringLiteral("Height = 25"), this);
    changes_ = new QPlainTextEdit(this);
    changes_->setObjectName(QStringLiteral("edChanges"));
    changes_->setReadOnly(true);
    changes_->setLineWrapMode(QPlainTextEdit::NoWrap);
    changes_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));  // the lines' indentation lines up
    changes_->setMinimumHeight(changes_->fontMetrics().lineSpacing() * 12);
    problemLabel_ = new QLabel(this);
    problemLabel_->setObjectName(QStringLiteral("lblRuleProblem"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    replace_ = buttons->addButton(QStringLiteral("Replace"), QDialogButtonBox::AcceptRole);
    replace_->setObjectName(QStringLiteral("btReplace"));
    // Stays off until ShowChanges says that the rules can be applied.
    replace_->setEnabled(false);
    // The action role neither accepts nor rejects, so the dialog stays open while the click is
    // passed on as mapFileWanted.
    auto* mapFile = buttons->addButton(QStringLiteral("Mapping &file…"), QDialogButtonBox::ActionRole);
    mapFile->setObjectName(QStringLiteral("btMapFile"));
    mapFile->setToolTip(QStringLiteral("Take the new class and the rules from a GExperts Replace Components mapping file"));
    connect(mapFile, &QPushButton::clicked, this, &ReplaceClassDialog::mapFileWanted);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* rules = new QFormLayout;
    rules->addRow(QStringLiteral("Replace:"), new QLabel(chosen, this));
    rules->addRow(QStringLiteral("&New class:"), newClass_);
    rules->addRow(QStringLiteral("&Rename (old = new, one a line):"), renames_);
    rules->addRow(QStringLiteral("&Drop (a name or a pattern, one a line):"), drops_);
    rules->addRow(QStringLiteral("&Set (name = value as form text, one a line):"), sets_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(rules);
    layout->addWidget(new QLabel(QStringLiteral("The lines that change:"), this));
    layout->addWidget(changes_, 1);
    layout->addWidget(problemLabel_);
    layout->addWidget(buttons);
    resize(720, 600);

    pause_ = new QTimer(this);
    // Every edit starts the single shot again, so RulesEdited runs once, 250 ms after the last
    // change, and not for each key.
    pause_->setSingleShot(true);
    pause_->setInterval(250);
    connect(pause_, &QTimer::timeout, this, &ReplaceClassDialog::RulesEdited);
    // qOverload<> picks the start() without arguments, which keeps the interval set above and
    // drops the signal's text.
    connect(newClass_, &QLineEdit::textChanged, pause_, qOverload<>(&QTimer::start));
    for (QPlainTextEdit* box : {renames_, drops_, sets_})
        connect(box, &QPlainTextEdit::textChanged, pause_, qOverload<>(&QTimer::start));
}

// Reads the fields afresh on each call and gives either the complete rules or nothing: one faulty
// rename or set line rejects them all.
std::optional<ReplacementRules> ReplaceClassDialog::Rules() const
{
    const auto Bytes = [this](const QString& text) { return EncodeText(text.trimmed(), encoding_).toStdString(); };
    ReplacementRules rules;
    rules.newClass = Bytes(newClass_->text());
    if (CheckName(rules.newClass, NameKind::Class) != NameFault::None)
        return std::nullopt;
    // Nothing typed here may add lines, objects or code to the form.
    const auto isProperty = [](const std::string& name) { return CheckName(name, NameKind::Property) == NameFault::None; };
    for (const QString& line : RuleLines(*renames_)) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // indexOf gives -1 without "=" and 0 when the line starts with it, so this refuses a
        // missing sign and a missing name alike; an empty right side is refused too.
        if (equals <= 0 || line.mid(equals + 1).trimmed().isEmpty())
            return std::nullopt;
        rules.renames.push_back({Bytes(line.left(equals)), Bytes(line.mid(equals + 1))});
        // Checked after encoding, on the very bytes that go into the rules.
        if (!isProperty(rules.renames.back().from) || !isProperty(rules.renames.back().to))
            return std::nullopt;
    }
    for (const QString& line : RuleLines(*drops_))
        rules.drops.push_back(Bytes(line));
    for (const QString& line : RuleLines(*sets_)) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0 || line.mid(equals + 1).trimmed().isEmpty())
            return std::nullopt;
        // The split is at the first "=", so a value may hold more of them: Caption = 'a=b' gives
        // the name Caption and the value 'a=b'.
        rules.sets.push_back({Bytes(line.left(equals)), Bytes(line.mid(equals + 1))});
        if (!isProperty(rules.sets.back().name) || CheckFormValue(rules.sets.back().value) != FormValueFault::None)
            return std::nullopt;
    }
    return rules;
}

void ReplaceClassDialog::RulesEdited()
{
    // The checks run from the class name to the rules, and only the first problem found is shown.
    // As the class name has passed by the time Rules is asked, a refusal there can only come from
    // a rename or set line.
    problem_.clear();
    const QString newClass = newClass_->text().trimmed();
    if (newClass.isEmpty())
        problem_ = QStringLiteral("Name the new class.");
    else if (CheckName(EncodeText(newClass, encoding_).toStdString(), NameKind::Class) != NameFault::None)
        problem_ = QStringLiteral("A class name is one word of letters, digits and _, and no reserved word.");
    else if (!Rules())
        problem_ = QStringLiteral("Each rename and set line needs a property's name, \"=\" and one value on its line "
                                  "(a number, a name, a 'quoted string', a [set]).");
    // With no problem this empties the label, which also removes a message left by ShowMapProblem.
    problemLabel_->setText(problem_);
    if (!problem_.isEmpty()) {
        // The old preview no longer fits the fields, so it goes and Replace is switched off;
        // rulesChanged is not sent for rules that cannot be read.
        changes_->clear();
        replace_->setEnabled(false);
        return;
    }
    emit rulesChanged();
}

void ReplaceClassDialog::ShowChanges(const QString& changes, bool applicable)
{
    changes_->setPlainText(changes);
    // A preview can be shown for rules that do not apply; Replace then stays off.
    replace_->setEnabled(applicable);
}

void ReplaceClassDialog::FillFrom(const ReplacementRules& rules)
{
    // Decodes with the same encoding_ that Rules encodes with, so that names and values go back to
    // bytes the same way.
    const auto Text = [this](const std::string& bytes) { return DecodeText(bytes, encoding_); };
    QStringList renames;
    for (const PropertyRename& rename : rules.renames)
        renames << Text(rename.from) + QStringLiteral(" = ") + Text(rename.to);
    QStringList drops;
    for (const std::string& drop : rules.drops)
        drops << Text(drop);
    QStringList sets;
    for (const PropertySet& set : rules.sets)
        sets << Text(set.name) + QStringLiteral(" = ") + Text(set.value);
    // Filling the fields sets off their textChanged signals, so the timer starts and the usual
    // check and preview follow without a call here.
    newClass_->setText(Text(rules.newClass));
    renames_->setPlainText(renames.join(QLatin1Char('\n')));
    if (!drops.isEmpty())  // a mapping file has none: those given stay
        drops_->setPlainText(drops.join(QLatin1Char('\n')));
    sets_->setPlainText(sets.join(QLatin1Char('\n')));
}

void ReplaceClassDialog::ShowMapProblem(const QString& problem)
{
    // Touches the label alone: fields, preview and button stay as they are, and the message lasts
    // until the next RulesEdited.
    problemLabel_->setText(problem);
}
