#include "Classes/AutoCAD/BlockCalculations.h"

#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <cmath>

#include "GUI/AppSettings.h"

namespace {

// Compiled once for the life of the module. A type group after an earlier entry starts with
// the separating backslash, which GetConnectors strips.
const QRegularExpression
    connectorsRegex(QStringLiteral(R"re(([^:]+):(\d+)_([^()]*)?\(([^)\\]*)\)?)re"));

// Sum of the counts; a count that does not convert (overflow included) adds nothing.
long long countSum(const QList<Connector>& connectors)
{
    long long sum = 0;
    for (const Connector& c : connectors) {
        bool ok = false;
        const int n = c.count.toInt(&ok, 10);
        if (ok)
            sum += n;
    }
    return sum;
}

long long tallerSide(const QList<Connector>& inputs, const QList<Connector>& outputs)
{
    const long long l = countSum(inputs);
    const long long r = countSum(outputs);
    return l >= r ? l : r;
}

} // namespace

QList<Connector> BlockCalculations::GetConnectors(const QString& text,
                                                  const QList<QString>& filters)
{
    QList<Connector> result;
    if (text.isEmpty())
        return result;

    QRegularExpressionMatchIterator it = connectorsRegex.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        Connector c;
        c.type = m.captured(1);
        c.type.remove(QLatin1Char('\\'));
        c.count = m.captured(2);
        c.label = m.captured(3);
        c.note = m.captured(4);
        if (filters.isEmpty() || filters.contains(c.type))
            result.append(c);
    }
    return result;
}

double BlockCalculations::GetBlockHeight(AppSettings& settings, const QList<Connector>& inputs,
                                         const QList<Connector>& outputs)
{
    // Truncate toward zero like an int conversion, but keep absurd stored values defined.
    double stored = settings.spaceHeight();
    if (std::isnan(stored))
        stored = 0;
    stored = std::clamp(std::trunc(stored), double(INT_MIN), double(INT_MAX));
    const long long s = static_cast<long long>(stored);
    const long long off = settings.addFirstLastSpace() ? s - 4 : 4 - s;
    const long long n = tallerSide(inputs, outputs);

    // Done in double so huge counts cannot overflow; a wide spacing with few rows may give a
    // negative height, which is returned as it is.
    return double(n) * double(s) + 8.0 + double(off);
}

int BlockCalculations::BlockHeight(const QList<Connector>& inputs, const QList<Connector>& outputs,
                                   bool /*preview*/)
{
    const long long n = tallerSide(inputs, outputs);
    return n > INT_MAX ? INT_MAX : int(n);
}

long long BlockCalculations::ConnectorCount(const QList<Connector>& connectors)
{
    long long sum = 0;
    for (const Connector& c : connectors) {
        if (c.label == QLatin1String("SPACE") && c.note == QLatin1String("SPACE"))
            continue;
        bool ok = false;
        const int n = c.count.toInt(&ok, 10);
        if (ok && n > 0)
            sum += n;
    }
    return sum;
}

QString BlockCalculations::TooManyConnectors(const QList<Connector>& inputs,
                                             const QList<Connector>& outputs)
{
    const long long n = std::max(ConnectorCount(inputs), ConnectorCount(outputs));
    if (n <= kMaxConnectorsPerSide)
        return QString();
    return QStringLiteral("The device has %1 connectors on one side; at most %2 can be drawn.")
        .arg(n)
        .arg(kMaxConnectorsPerSide);
}
