object ActionManager1: TActionManager
  ActionBars = <
    item
      Items = <
        item
          Caption = '&File'
          Items = <
            item
              Caption = '&Open'
            end>
        end>
    end
    item
      Caption = 'Bar 2'
    end>
  Left = 16
end
