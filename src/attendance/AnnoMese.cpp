/*
 * Calendar helpers built on QDate for payroll months: the length of a month, the date of one of
 * its days, the previous month, and Italian holidays.
 */
#include "attendance/AnnoMese.h"

namespace melvorn::attendance {

int TAnnoMese::GiorniDelMese() const
{
    return QDate(m_anno, m_mese, 1).daysInMonth();
}

QDate TAnnoMese::Data(int Giorno) const
{
    return QDate(m_anno, m_mese, Giorno);
}

TAnnoMese MesePrecedente(const QDate &Oggi)
{
    const QDate prima = Oggi.addMonths(-1);
    // addMonths clamps the day, so 31 March gives a date in February; only the year and month are
    // kept.
    return TAnnoMese(quint16(prima.year()), quint16(prima.month()));
}

QDate Pasqua(int Anno)
{
    // Worked for 2024: c = 20, g = 10, h = 4, i = 4, j = 1, l = 3, so mese = 3 and giorno = 31,
    // which is 31 March.
    const int y = Anno;
    const int c = y / 100;
    const int g = y % 19;
    const int h = (c - c / 4 - (8 * c + 13) / 25 + 19 * g + 15) % 30;
    const int i = h - (h / 28) * (1 - (h / 28) * (29 / (h + 1)) * ((21 - g) / 11));
    const int j = (y + y / 4 + i + 2 - c + c / 4) % 7;
    const int l = i - j;
    const int mese = 3 + (l + 40) / 44;
    const int giorno = l + 28 - 31 * (mese / 4);
    return QDate(y, mese, giorno);
}

bool Festivo(const QDate &Data)
{
    // An invalid date is never a holiday.
    if (!Data.isValid())
        return false;
    struct Giorno
    {
        int mese;
        int giorno;
    };
    static constexpr Giorno fissi[] = {{1, 1},  {1, 6},   {4, 25},  {5, 1},   {6, 2},
                                       {8, 15}, {11, 1},  {12, 8},  {12, 25}, {12, 26}};
    for (const Giorno &f : fissi)
        if (Data.month() == f.mese && Data.day() == f.giorno)
            return true;
    const QDate pasqua = Pasqua(Data.year());
    // Easter Monday is the day after the computed Sunday.
    return Data == pasqua || Data == pasqua.addDays(1);
}

} // namespace melvorn::attendance
