/*
 * Fills the year and month combo boxes and converts between their selection and a TAnnoMese.
 */
#include "attendance/ComboPeriodo.h"

#include <QComboBox>

namespace melvorn::attendance {

namespace {
constexpr int kPrimoAnno = 2000;
}

void RiempiComboAnno(QComboBox &Anno)
{
    Anno.clear();
    // The list ends at the year current at the time of the call; SelezionaPeriodo finds a year by
    // its text, not by its index.
    for (int a = kPrimoAnno; a <= QDate::currentDate().year(); ++a)
        Anno.addItem(QString::number(a));
}

void RiempiComboMese(QComboBox &Mese)
{
    Mese.clear();
    Mese.addItems({QStringLiteral("Gennaio"), QStringLiteral("Febbraio"), QStringLiteral("Marzo"),
                   QStringLiteral("Aprile"), QStringLiteral("Maggio"), QStringLiteral("Giugno"),
                   QStringLiteral("Luglio"), QStringLiteral("Agosto"), QStringLiteral("Settembre"),
                   QStringLiteral("Ottobre"), QStringLiteral("Novembre"), QStringLiteral("Dicembre")});
}

void SelezionaPeriodo(QComboBox &Anno, QComboBox &Mese, const TAnnoMese &Periodo)
{
    Anno.setCurrentIndex(Anno.findText(QString::number(Periodo.Anno())));
    // Month 1 is index 0; a month outside 1 to 12 clears the selection.
    Mese.setCurrentIndex(Periodo.Mese() >= 1 && Periodo.Mese() <= 12 ? Periodo.Mese() - 1 : -1);
}

TAnnoMese PeriodoSelezionato(const QComboBox &Anno, const QComboBox &Mese)
{
    // With no year selected the year is 0; with no month selected the index of -1 gives month 0.
    const quint16 anno = Anno.currentIndex() < 0 ? 0 : quint16(Anno.currentText().toUInt());
    return TAnnoMese(anno, quint16(Mese.currentIndex() + 1));
}

} // namespace melvorn::attendance
