/*
 * Turns an already computed score into sentences, one list entry per line of the explanation.
 * ExplainScore first gets the distance divisor from DistanceFactor, then writes the lines for
 * acceleration, braking and parking, the sum with its grade, and what the next grade would take.
 * Penalties, parking units, score and grade are taken from the ScoreResult as given. The divisor
 * and the raw points are worked out again here, so the weights and the divisor's rule have to
 * agree with the code that made the result.
 */
#include "analyser/ui/ScoreExplanation.h"

#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <cmath>

namespace analysisui {

namespace {

// The sentences in the window's language.
QString T(const char* text) { return QCoreApplication::translate("Verdo_Vavud", text); }

QString Points(double v) { return QString::number(v, 'f', 1); }

// The divisor the penalties share: the distance in units, at least 1.
double DistanceFactor(const analysis::AnalysisSettings& s, const analysis::ReportStatistics& st) {
  // A unit of 0 would divide by zero, so it means no division. With a unit of 100, 250 Km gives
  // 2.5, while 60 Km gives 0.6 and is raised to 1, so that a short drive does not enlarge the
  // penalties.
  if (s.UnitOfDistance == 0) return 1.0;
  const double f = std::max(st.totalDistance / double(s.UnitOfDistance), 1.0);
  return std::isfinite(f) ? f : 1.0;
}

QString Division(double f, double raw, double result) {
  QString text;
  if (f > 1.0) text = QStringLiteral(" \u00F7 %1").arg(f, 0, 'f', 2);
  text += T(" = %1 points").arg(Points(result));
  // The cap is judged on the divided points: raw 300 over 2 is 150 and gets the remark, raw 150
  // over 2 is 75 and does not. The result itself is handed in, not capped here.
  if (raw / f > 100.0) text += T(" (capped at 100)");
  return text;
}

QString Bands(const char* what, int64_t count, const std::array<int64_t, 4>& b, double f,
              double penalty) {
  static const double kWeights[] = {2.5, 5.0, 7.5, 10.0};
  double raw = 0;
  QStringList terms;
  for (size_t i = 0; i < 4; ++i) {
    // Bands of 3, 1, 0 and 0 give 3 × 2.5 + 1 × 5 = 12.5 raw points; a band without events still
    // shows as a term.
    raw += kWeights[i] * double(b[i]);
    terms << QStringLiteral("%1 \u00D7 %2").arg(b[i]).arg(kWeights[i]);
  }
  return T("%1: %2 times; %3 = %4%5")
      .arg(T(what))
      .arg(count)
      .arg(terms.join(QStringLiteral(" + ")))
      .arg(Points(raw))
      .arg(Division(f, raw, penalty));
}

}  // namespace

int NextGradeScore(char grade) {
  switch (grade) {
    case 'F':
      return 61;
    case 'D':
      return 71;
    case 'C':
      return 81;
    case 'B':
      return 91;
    // A and any unknown letter end here; ExplainScore reads the 0 as nothing left to reach.
    default:
      return 0;
  }
}

QStringList ExplainScore(const analysis::AnalysisSettings& s, const analysis::ReportStatistics& st,
                         const analysis::EventCounters& c, const analysis::ScoreResult& r) {
  QStringList lines;
  const double f = DistanceFactor(s, st);
  if (f > 1.0)
    lines << T("Penalties are divided by the distance in units of %1 Km: %2 Km / %1 = "
               "%3.")
                 .arg(s.UnitOfDistance)
                 .arg(st.totalDistance, 0, 'f', 2)
                 .arg(f, 0, 'f', 2);
  else
    lines << T("Penalties are not divided: %1 Km is no more than one unit of "
               "distance.")
                 .arg(st.totalDistance, 0, 'f', 2);
  lines << Bands("Sudden acceleration", c.accelerationCount, c.accelerationBands, f,
                 r.accelerationPenalty);
  lines << Bands("Sudden braking", c.brakingCount, c.brakingBands, f, r.brakingPenalty);
  const int64_t unit = s.StopSeconds();
  if (s.StopingFlag != 0 && unit > 0) {
    const double raw = 2.5 * double(r.parkingUnits);
    lines << T("Parking/Stopping: %1 times, %2 s in all; every %3 s counts: %4 "
               "\u00D7 2.5 = %5%6")
                 .arg(c.parkingCount)
                 .arg(c.parkingSeconds)
                 .arg(unit)
                 .arg(r.parkingUnits)
                 .arg(Points(raw))
                 .arg(Division(f, raw, r.parkingPenalty));
  } else {
    lines << T("Parking/Stopping: %1 times, not counted in the score (switched off "
               "in Analysis setting).")
                 .arg(c.parkingCount);
  }
  const double sum = r.accelerationPenalty + r.brakingPenalty + r.parkingPenalty;
  lines << T("Score: 100 - %1 - %2 - %3 = %4%5, grade %6.")
               .arg(Points(r.accelerationPenalty), Points(r.brakingPenalty),
                    Points(r.parkingPenalty))
               .arg(r.score)
               .arg(100.0 - sum < 0 ? T(" (never below 0)") : QString())
               .arg(QChar(r.grade));
  const int next = NextGradeScore(r.grade);
  if (next == 0) {
    lines << T("Grade A is the best grade.");
  } else {
    // The score is 100 less the penalties, cut to a whole number.
    const double allowed = 100.0 - next;
    struct Part {
      const char* name;
      double points;
    } parts[] = {{"sudden acceleration", r.accelerationPenalty},
                 {"sudden braking", r.brakingPenalty},
                 {"parking/stopping", r.parkingPenalty}};
    // On a tie max_element gives the first entry, so equal acceleration and braking penalties name
    // acceleration.
    const Part& largest =
        *std::max_element(std::begin(parts), std::end(parts),
                          [](const Part& a, const Part& b) { return a.points < b.points; });
    // From grade D the next step is 71, so the penalties together may reach 29.0.
    lines << T("For grade %1 (%2 or more) the penalties together must be at most %3 "
               "points; they are %4, most of it from %5.")
                 .arg(QChar(analysis::GradeOf(next)))
                 .arg(next)
                 .arg(Points(allowed), Points(sum), T(largest.name));
  }
  return lines;
}

}  // namespace analysisui
