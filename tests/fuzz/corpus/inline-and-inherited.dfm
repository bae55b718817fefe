inherited Form2: TForm2
  inline Toolbar1: TToolbarFrame
    Left = 0
    inherited Label1: TLabel [0]
      Caption = 'x'
      object Edit1: TEdit
      end
    end
  end
  inherited
  end
end
