object Memo1: TMemo
  Lines.Strings = (
    'end'
    'object X: TX'
    'item)'
    '(')
  Picture.Data = {
    0A0B0C0D
    0E0F}
  Hint = 'a long ' +
    'hint'
  Columns = <>
  Font.Style = [fsBold]
end
