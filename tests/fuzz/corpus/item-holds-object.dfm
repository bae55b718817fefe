object A: TA
  item
    object B: TB
    end
  end
end
