object ActionManager1: TActionManager
  ActionBars = <
    item
      Items = <
        item
       inherited  = '&File'
          Items = <
            item
              Caption = '&Open'
            end>
        end>
    end
    item
     ption = 'Bar 2'
    end>
  Left = 16
end
