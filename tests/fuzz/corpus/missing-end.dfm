object Form1: TForm1
  object Panel1: TPanel
    Left = 1
  end
  Top = 2
