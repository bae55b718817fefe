/*
 * Tells which unit declares a standard class, from a fixed table with one row for each class and
 * one column for each library. A form's file name first gives the library by its extension, and
 * the library then picks the column in the row found for the class name. Both steps compare
 * without regard to case and share nothing but the constant table, so they can be called in any
 * order. An unknown class, a class the library lacks and the library Other all come back as an
 * empty view, which callers take as a unit not known.
 */
#include "StandardClassUnits.h"

#include "UnitTokens.h"

namespace {

// The unit columns become string views when returned, so a missing unit must be an empty string
// and not a null pointer.
struct ClassUnits {
    const char* className;
    // Spelled with the full namespace: UnitFor cuts it after the last dot for units that name
    // theirs plain, so Vcl.Samples.Spin becomes Spin.
    const char* vcl;  // empty: the library has no such class
    // Kept apart from the VCL's name because cutting the namespace does not always give it:
    // TMaskEdit is in Vcl.Mask there but in MaskEdit here.
    const char* lcl;
    const char* fmx;
};

// The order of the rows is free as long as no class has two: the search takes the first match.
const ClassUnits Table[] = {
    {"TButton", "Vcl.StdCtrls", "StdCtrls", "FMX.StdCtrls"},
    {"TLabel", "Vcl.StdCtrls", "StdCtrls", "FMX.StdCtrls"},
    {"TEdit", "Vcl.StdCtrls", "StdCtrls", "FMX.Edit"},
    {"TMemo", "Vcl.StdCtrls", "StdCtrls", "FMX.Memo"},
    {"TCheckBox", "Vcl.StdCtrls", "StdCtrls", "FMX.StdCtrls"},
    {"TRadioButton", "Vcl.StdCtrls", "StdCtrls", "FMX.StdCtrls"},
    {"TComboBox", "Vcl.StdCtrls", "StdCtrls", "FMX.ListBox"},
    {"TListBox", "Vcl.StdCtrls", "StdCtrls", "FMX.ListBox"},
    {"TGroupBox", "Vcl.StdCtrls", "StdCtrls", "FMX.StdCtrls"},
    {"TScrollBar", "Vcl.StdCtrls", "StdCtrls", "FMX.StdCtrls"},
    {"TStaticText", "Vcl.StdCtrls", "StdCtrls", ""},
    {"TPanel", "Vcl.ExtCtrls", "ExtCtrls", "FMX.StdCtrls"},
    {"TImage", "Vcl.ExtCtrls", "ExtCtrls", "FMX.Objects"},
    {"TPaintBox", "Vcl.ExtCtrls", "ExtCtrls", "FMX.Objects"},
    {"TShape", "Vcl.ExtCtrls", "ExtCtrls", ""},
    {"TBevel", "Vcl.ExtCtrls", "ExtCtrls", ""},
    {"TTimer", "Vcl.ExtCtrls", "ExtCtrls", "FMX.Types"},
    {"TSplitter", "Vcl.ExtCtrls", "ExtCtrls", "FMX.StdCtrls"},
    {"TRadioGroup", "Vcl.ExtCtrls", "ExtCtrls", ""},
    {"TLabeledEdit", "Vcl.ExtCtrls", "ExtCtrls", ""},
    {"TBitBtn", "Vcl.Buttons", "Buttons", ""},
    {"TSpeedButton", "Vcl.Buttons", "Buttons", "FMX.StdCtrls"},
    {"TPageControl", "Vcl.ComCtrls", "ComCtrls", ""},
    {"TTabSheet", "Vcl.ComCtrls", "ComCtrls", ""},
    {"TTabControl", "Vcl.ComCtrls", "ComCtrls", "FMX.TabControl"},
    {"TStatusBar", "Vcl.ComCtrls", "ComCtrls", "FMX.StdCtrls"},
    {"TToolBar", "Vcl.ComCtrls", "ComCtrls", "FMX.StdCtrls"},
    {"TToolButton", "Vcl.ComCtrls", "ComCtrls", ""},
    {"TProgressBar", "Vcl.ComCtrls", "ComCtrls", "FMX.StdCtrls"},
    {"TTrackBar", "Vcl.ComCtrls", "ComCtrls", "FMX.StdCtrls"},
    {"TTreeView", "Vcl.ComCtrls", "ComCtrls", "FMX.TreeView"},
    {"TListView", "Vcl.ComCtrls", "ComCtrls", "FMX.ListView"},
    {"TUpDown", "Vcl.ComCtrls", "ComCtrls", ""},
    {"TDateTimePicker", "Vcl.ComCtrls", "DateTimePicker", ""},
    {"TRichEdit", "Vcl.ComCtrls", "", ""},
    {"TStringGrid", "Vcl.Grids", "Grids", "FMX.Grid"},
    {"TDrawGrid", "Vcl.Grids", "Grids", ""},
    {"TDBGrid", "Vcl.DBGrids", "DBGrids", ""},
    {"TDBEdit", "Vcl.DBCtrls", "DBCtrls", ""},
    {"TDBText", "Vcl.DBCtrls", "DBCtrls", ""},
    {"TDBMemo", "Vcl.DBCtrls", "DBCtrls", ""},
    {"TDBCheckBox", "Vcl.DBCtrls", "DBCtrls", ""},
    {"TDBComboBox", "Vcl.DBCtrls", "DBCtrls", ""},
    {"TDBLookupComboBox", "Vcl.DBCtrls", "DBCtrls", ""},
    {"TDBNavigator", "Vcl.DBCtrls", "DBCtrls", ""},
    {"TDBImage", "Vcl.DBCtrls", "DBCtrls", ""},
    {"TDataSource", "Data.DB", "DB", ""},
    {"TMaskEdit", "Vcl.Mask", "MaskEdit", ""},
    {"TSpinEdit", "Vcl.Samples.Spin", "Spin", ""},
    {"TCheckListBox", "Vcl.CheckLst", "CheckLst", ""},
    {"TValueListEditor", "Vcl.ValEdit", "ValEdit", ""},
    {"TMainMenu", "Vcl.Menus", "Menus", "FMX.Menus"},
    {"TPopupMenu", "Vcl.Menus", "Menus", "FMX.Menus"},
    {"TMenuItem", "Vcl.Menus", "Menus", "FMX.Menus"},
    {"TOpenDialog", "Vcl.Dialogs", "Dialogs", "FMX.Dialogs"},
    {"TSaveDialog", "Vcl.Dialogs", "Dialogs", "FMX.Dialogs"},
    {"TFontDialog", "Vcl.Dialogs", "Dialogs", ""},
    {"TColorDialog", "Vcl.Dialogs", "Dialogs", ""},
    {"TActionList", "Vcl.ActnList", "ActnList", "FMX.ActnList"},
    {"TAction", "Vcl.ActnList", "ActnList", "FMX.ActnList"},
    {"TImageList", "Vcl.Controls", "Controls", "FMX.ImgList"},
    {"TScrollBox", "Vcl.Forms", "Forms", "FMX.Layouts"},
    {"TLayout", "", "", "FMX.Layouts"},
    {"TRectangle", "", "", "FMX.Objects"},
    {"TSwitch", "", "", "FMX.StdCtrls"},
    {"TTabItem", "", "", "FMX.TabControl"},
};

bool EndsWithAnyCase(std::string_view text, std::string_view end)
{
    // The sizes are compared first because the subtraction is unsigned: for a text shorter than
    // the ending it would wrap round and substr would throw. With Main.DFM and .dfm, 8 - 4 = 4
    // leaves .DFM to compare.
    return text.size() >= end.size() && SameNameAnyCase(text.substr(text.size() - end.size()), end);
}

} // namespace

ClassLibrary ClassLibraryOfForm(std::string_view formFileName)
{
    if (EndsWithAnyCase(formFileName, ".dfm"))
        return ClassLibrary::Vcl;
    if (EndsWithAnyCase(formFileName, ".lfm"))
        return ClassLibrary::Lcl;
    if (EndsWithAnyCase(formFileName, ".fmx"))
        return ClassLibrary::Fmx;
    // Only the very end of the name counts, so Main.dfm.bak comes here too.
    return ClassLibrary::Other;
}

// The view returned points into the table's string literals, so it stays valid for the whole run.
std::string_view StandardClassUnit(ClassLibrary library, std::string_view className)
{
    for (const ClassUnits& row : Table) {
        if (!SameNameAnyCase(row.className, className))
            continue;
        switch (library) {
        case ClassLibrary::Vcl:
            return row.vcl;
        case ClassLibrary::Lcl:
            return row.lcl;
        case ClassLibrary::Fmx:
            return row.fmx;
        case ClassLibrary::Other:
            // Leaves the switch only; the loop runs on through the other rows, finds no second
            // match and ends at the empty result.
            break;
        }
    }
    return {};
}
