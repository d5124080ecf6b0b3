#pragma once

#include <QString>

// "#,##0.###…": groups of three digits separated by ",", at least one integer digit and at most
// maxDecimals decimals after ".", trailing zeros dropped.
QString groupedNumber(double value, int maxDecimals);

// Decimals of the value labels: the main series' "#,##0.#####", the chart's default "#,##0.###"
// for the time and the 2nd series.
inline constexpr int MainValueDecimals = 5;
inline constexpr int DefaultValueDecimals = 3;

// The label of one point: its time and its value.
QString pointLabelText(double time, double value, int valueDecimals);
