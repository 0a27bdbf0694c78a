object Form1: TForm1
  Left = 164
  Top = 37
  BorderStyle = bsNone
  Caption = 'Кварнис 2001'
  ClientHeight = 413
  ClientWidth = 652
  Color = clBlack
  Font.Charset = RUSSIAN_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  ShowHint = True
  OnActivate = FormActivate
  OnCreate = FormCreate
  OnMouseMove = FormMouseMove
  object Memo1: TMemo
    Left = 64
    Top = 40
    Width = 548
    Height = 260
    Cursor = crArrow
    BorderStyle = bsNone
    Color = 7311231
    Font.Charset = RUSSIAN_CHARSET
    Font.Color = clWindowText
    Font.Height = -11
    Font.Name = 'Courier'
    Font.Style = []
    ParentFont = False
    ReadOnly = True
    ScrollBars = ssVertical
    TabOrder = 6
    WordWrap = True
  end
  object Edit1: TEdit
    Tag = 1
    Left = 48
    Top = 360
    Width = 81
    Height = 21
    CharCase = ecUpperCase
    Color = 7311231
    TabOrder = 7
    OnEnter = SelectEdit
    OnExit = UnSelectEdit
    OnKeyPress = Edit1KeyPress
  end
  object StaticText1: TStaticText
    Tag = 1
    Left = 16
    Top = 368
    Width = 26
    Height = 17
    Caption = 'Тел.'
    Color = clBlack
    Font.Charset = RUSSIAN_CHARSET
    Font.Color = clLime
    Font.Height = -11
    Font.Name = 'MS Sans Serif'
    Font.Style = []
    ParentColor = False
    ParentFont = False
    TabOrder = 0
    OnClick = SelectEdit
  end
  object StaticText2: TStaticText
    Tag = 2
    Left = 136
    Top = 368
    Width = 31
    Height = 17
    Caption = 'ФИО'
    Color = clBlack
    Font.Charset = RUSSIAN_CHARSET
    Font.Color = clLime
    Font.Height = -11
    Font.Name = 'MS Sans Serif'
    Font.Style = []
    ParentColor = False
    ParentFont = False
    TabOrder = 1
    OnClick = SelectEdit
  end
  object Edit2: TEdit
    Tag = 2
    Left = 168
    Top = 360
    Width = 185
    Height = 21
    CharCase = ecUpperCase
    Color = 7311231
    TabOrder = 2
    OnEnter = SelectEdit
    OnExit = UnSelectEdit
    OnKeyPress = Edit1KeyPress
  end
  object StaticText3: TStaticText
    Tag = 3
    Left = 360
    Top = 368
    Width = 26
    Height = 17
    Caption = 'Адр.'
    Color = clBlack
    Font.Charset = RUSSIAN_CHARSET
    Font.Color = clLime
    Font.Height = -11
    Font.Name = 'MS Sans Serif'
    Font.Style = []
    ParentColor = False
    ParentFont = False
    TabOrder = 3
    OnClick = SelectEdit
  end
  object Edit3: TEdit
    Tag = 3
    Left = 392
    Top = 360
    Width = 185
    Height = 21
    CharCase = ecUpperCase
    Color = 7311231
    TabOrder = 4
    OnEnter = SelectEdit
    OnExit = UnSelectEdit
    OnKeyPress = Edit1KeyPress
  end
  object Edit4: TEdit
    Tag = 4
    Left = 168
    Top = 384
    Width = 409
    Height = 21
    CharCase = ecUpperCase
    Color = 7311231
    TabOrder = 5
    OnEnter = SelectEdit
    OnExit = UnSelectEdit
    OnKeyPress = Edit1KeyPress
  end
  object StaticText4: TStaticText
    Tag = 4
    Left = 88
    Top = 392
    Width = 71
    Height = 17
    Caption = 'Организация'
    Color = clBlack
    Font.Charset = RUSSIAN_CHARSET
    Font.Color = clLime
    Font.Height = -11
    Font.Name = 'MS Sans Serif'
    Font.Style = []
    ParentColor = False
    ParentFont = False
    TabOrder = 8
    OnClick = SelectEdit
  end
  object SaveDialog1: TSaveDialog
    DefaultExt = 'txt'
    Filter = 'Текстовые документы|*.txt'
    Title = 'Сохранение результатов поиска в файл...'
  end
  object PrintDialog1: TPrintDialog
  end
end
