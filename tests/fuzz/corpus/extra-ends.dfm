end
end>
object A: TA
end
end
end
object B: TB
  item
  end
end
