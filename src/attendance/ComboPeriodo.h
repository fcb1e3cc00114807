#pragma once

#include "attendance/AnnoMese.h"

class QComboBox;

// The year and month choices of the attendance windows.
namespace melvorn::attendance {

// The years from 2000 to the current one, four digits.
void RiempiComboAnno(QComboBox &Anno);
// The twelve month names from "Gennaio"; the month is the index + 1.
void RiempiComboMese(QComboBox &Mese);
// Selects the period; a year that is not listed leaves no year selected.
void SelezionaPeriodo(QComboBox &Anno, QComboBox &Mese, const TAnnoMese &Periodo);
// The period chosen: 0 for a year or month not selected.
TAnnoMese PeriodoSelezionato(const QComboBox &Anno, const QComboBox &Mese);

} // namespace melvorn::attendance
