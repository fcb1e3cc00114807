#pragma once

#include <QDate>
#include <QtGlobal>

namespace melvorn::attendance {

// A payroll month.
class TAnnoMese
{
public:
    TAnnoMese(quint16 Anno, quint16 Mese) : m_anno(Anno), m_mese(Mese) {}

    quint16 Anno() const { return m_anno; }
    quint16 Mese() const { return m_mese; }
    int GiorniDelMese() const;
    // Day Giorno (from 1) of the month.
    QDate Data(int Giorno) const;

private:
    quint16 m_anno;
    quint16 m_mese;
};

// The month before the one of Oggi (December of the year before in January).
TAnnoMese MesePrecedente(const QDate &Oggi);

// Gregorian Easter Sunday of the year.
QDate Pasqua(int Anno);
// Easter Sunday and Monday and the fixed national holidays.
bool Festivo(const QDate &Data);

} // namespace melvorn::attendance
