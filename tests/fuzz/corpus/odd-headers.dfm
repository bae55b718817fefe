object Form1: TForm1
  object TLabel
    object Button1: TButton
    end
  end
  object Query1: QueryBox
  end
  Object Bad: TBad
  END
  object	Tab: TTab
  object Form1 : TForm1
  end
  object Form1:  TForm1
  end
  object
  end
  object a: b:c
  end
  inline = True
end
