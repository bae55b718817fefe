object Form1: TForm1
  Left = 0
  object Panel1: TPanel
    Left = 8
    object Button1: TButton
      Caption = 'OK'
    end
  end
  object ListView1: TListView
    Columns = <
      item
        Caption = 'A'
      end
      item
        Caption = 'B'
      end>
  end
end