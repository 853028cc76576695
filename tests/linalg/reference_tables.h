#pragma once
// Reader of the reference tables in tests/fixtures/linalg (written by
// make_reference.py there): "case <name>" starts a case, "matrix <label>
// <rows> <cols>" is followed by its rows; '#' lines are comments.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "kesta/linalg/matrix.h"

namespace kesta::test_support {

struct ReferenceCase {
  std::string name;
  std::map<std::string, Matrix> matrices;

  const Matrix& matrix(const std::string& label) const {
    const auto it = matrices.find(label);
    if (it == matrices.end()) throw std::runtime_error("case " + name + " has no " + label);
    return it->second;
  }
  // A one-column matrix as a vector.
  std::vector<double> vector(const std::string& label) const {
    const auto column = matrix(label).col(0);
    return {column.begin(), column.end()};
  }
};

inline std::vector<ReferenceCase> readReferenceCases(const std::string& fileName) {
  const std::string path = std::string(KESTA_TEST_FIXTURES) + "/linalg/" + fileName;
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::vector<ReferenceCase> cases;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string keyword;
    words >> keyword;
    if (keyword == "case") {
      cases.push_back({});
      words >> cases.back().name;
    } else if (keyword == "matrix") {
      if (cases.empty()) throw std::runtime_error(path + ": matrix before any case");
      std::string label;
      int rows = 0;
      int cols = 0;
      words >> label >> rows >> cols;
      Matrix m(rows, cols);
      for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
          if (!(in >> m(i, j))) throw std::runtime_error(path + ": short matrix " + label);
        }
      }
      cases.back().matrices[label] = m;
    } else {
      throw std::runtime_error(path + ": unexpected line: " + line);
    }
  }
  return cases;
}

// The cases whose names start with `prefix`.
inline std::vector<ReferenceCase> referenceCases(const std::string& fileName,
                                                 const std::string& prefix) {
  std::vector<ReferenceCase> chosen;
  for (auto& c : readReferenceCases(fileName)) {
    if (c.name.rfind(prefix, 0) == 0) chosen.push_back(std::move(c));
  }
  if (chosen.empty()) throw std::runtime_error("no case " + prefix + "* in " + fileName);
  return chosen;
}

// Largest |a − b| relative to the largest |b| (or absolute when b is zero).
inline double relativeError(const Matrix& a, const Matrix& b) {
  double scale = 0.0;
  for (double v : b.elements()) scale = std::max(scale, std::abs(v));
  return maxAbsDifference(a, b) / (scale > 0.0 ? scale : 1.0);
}

}  // namespace kesta::test_support
