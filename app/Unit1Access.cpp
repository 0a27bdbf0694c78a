#include "Unit1Access.h"

#include "Unit1.h"
#include "vcl/Accessible.h"
#include "vcl/Memo.h"
#include "vcl/Win1251.h"

std::string MainWindowAccessibleName(const TControl& control) {
    auto* form = dynamic_cast<TForm1*>(control.Owner());
    if (!form) return {};
    if (&control == form->Memo1) return WideToWin1251(L"Результаты поиска");
    // Back and Next have pictures and no hint.
    if (&control == form->BackBtn) return WideToWin1251(L"Назад");
    if (&control == form->NextBtn) return WideToWin1251(L"Вперёд");
    if (dynamic_cast<const TDravoltGradientButton*>(&control)) return control.Hint();
    // A field is named by its label, which shares its Tag.
    if (auto* edit = dynamic_cast<const TEdit*>(&control))
        for (int i = 0; i < form->ComponentCount(); ++i)
            if (auto* label = dynamic_cast<TStaticText*>(form->Components(i)); label && label->Tag() == edit->Tag())
                return label->Caption();
    return {};
}

void InstallMainWindowAccessibleNames() { SetAccessibleNames(MainWindowAccessibleName); }
