#pragma once

#include "gesture/gesture_point.h"
#include "recognition/recognizer.h"

#include <vector>

/// A direct, unoptimized transcription of the matching definition, kept as an oracle for the production recognizer
/// (equivalence tests) and as the baseline of the recognizer benchmark. A binding scores as the best of its samples,
/// each compared in full. Only the stroke normalization and shape
/// descriptors are shared with production code.
namespace vortixa::reference {

double symbol_similarity_from_normalized(const std::vector<gesture::GesturePoint>& a,
                                         const std::vector<gesture::GesturePoint>& b);

recognition::SymbolMatchResult recognize_binding(const config::AppConfig& config,
                                                 const std::vector<gesture::GesturePoint>& points);

}  // namespace vortixa::reference
