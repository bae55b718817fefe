object Form1: TForm1
  Caption = 'a'#13#10'b' +
    'c'#1055
  X = 1.500000000000000000
  D = 34700d
  L = (
    1
    'x')
  object A: TA [1]
    C = <
      item [2]
        B = {00FF}
      end>
  end
end
