object A: TA
  Left = 1  object B: TB
  end
end

