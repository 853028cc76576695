#include "kesta/od/od_scenario.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

#include "kesta/core/constants.h"
#include "kesta/core/fortran_io.h"
#include "kesta/core/stop.h"
#include "kesta/core/text.h"
#include "kesta/od/batch_least_squares.h"
#include "kesta/od/measurement_partials.h"

namespace kesta {

namespace {

// The quantity of component k of an observation type.
ObservedQuantity componentQuantity(int obsType, int k) {
  return observationType(obsType).components[static_cast<std::size_t>(k)].quantity;
}

// Ends the run after the console lines; `reason` names the routine and the fault.
[[noreturn]] void stopRun(const std::string& reason) { throw ProgramStop{0, reason}; }

}  // namespace

int observationHeaderLines(std::string_view fileName) {
  std::ifstream in{std::string(trimRight(fileName))};
  int count = 0;
  std::string line;
  while (std::getline(in, line)) {
    const auto parts = splitValueList(line);
    if (parts.empty()) continue;
    try {
      (void)fortran::readReal(parts.front());
      return count;
    } catch (const fortran::ReadError&) {
      ++count;
    }
  }
  return count;
}

void observationFileUnitsToCanonical(TYPE_ACCESS& access) {
  const int K = measurementComponents(access.obsType);
  if (K == 0 || access.Npe != K) return;
  const std::size_t n = access.obsEpochs.size();
  for (std::size_t j = 0; j < n; ++j) {
    for (int k = 0; k < K; ++k) {
      double& v = access.obsData[j * static_cast<std::size_t>(K) + static_cast<std::size_t>(k)];
      v = fileUnitsToCanonical(componentQuantity(access.obsType, k), v);
    }
  }
}

const TYPE_VARGROUP* TYPE_ODSCENARIO::groupOf(int satellitePosition) const noexcept {
  for (const TYPE_VARGROUP& g : groups) {
    if (g.satNo == satellitePosition) return &g;
  }
  return nullptr;
}

void TYPE_ODSCENARIO::initializeFromFileOD(std::string_view fileName) {
  std::ostream& o = *out;
  settings = TYPE_INPUT(o);
  settings.loadInput(fileName);

  auto readCount = [&](const char* key) {
    const int n = settings.getInteger(key);
    if (n < 0 || n > kOdCapacity) {
      o << " error @initializeFromFileOD\n";
      o << ' ' << key << " = " << n << " is outside 0 to " << kOdCapacity << '\n';
      stopRun("initializeFromFileOD: " + std::string(key) + " = " + std::to_string(n) + " is outside 0 to " +
              std::to_string(kOdCapacity));
    }
    return n;
  };

  nSat = readCount("sat_num");
  satNo = settings.getIntegers("sat_NO", nSat);
  nStation = readCount("station_num");
  stationNo = settings.getIntegers("station_NO", nStation);
  nAccess = readCount("access_num");
  accessNo = settings.getIntegers("access_NO", nAccess);
  keyDrag = settings.getInteger("keyDrag");
  keySRP = settings.getInteger("keySRP");
  method = settings.getString("method");

  // Satellites: positions in the scenario, each once.
  {
    std::vector<int> kept;
    for (int s : satNo) {
      if (s < 1 || s > ss->nSat) {
        o << " error @initializeFromFileOD\n";
        o << " sat_NO holds " << s << ", which is not a satellite of the scenario (1 to " << ss->nSat
          << ")\n";
        stopRun("initializeFromFileOD: sat_NO holds " + std::to_string(s) + ", not a satellite of the scenario");
      }
      if (std::find(kept.begin(), kept.end(), s) != kept.end()) {
        o << " warning @initializeFromFileOD\n";
        o << " satellite " << s << " is listed twice in sat_NO; it is estimated once\n";
        continue;
      }
      kept.push_back(s);
    }
    satNo = kept;
    nSat = static_cast<int>(satNo.size());
  }
  for (int s : stationNo) {
    if (s < 1 || s > ss->nStation) {
      o << " warning @initializeFromFileOD\n";
      o << " station_NO holds " << s << ", which is not a station of the scenario (1 to "
        << ss->nStation << ")\n";
    }
  }

  // Observation-file lists.
  obsFiles.clear();
  obsStd.clear();
  bool listsEnded = false;
  for (int a : accessNo) {
    if (a > kOdMaxAccessNumber && !listsEnded) {
      o << " warning @initializeFromFileOD\n";
      o << " accIdx cannot exceed 99, accIdx = " << a << '\n';
      listsEnded = true;
    }
    if (listsEnded || obsFiles.count(a) != 0) continue;
    std::vector<std::string> files;
    for (int j = 1;; ++j) {
      const std::string key = "obsDataFN_" + std::to_string(a) + "_" + std::to_string(j);
      const std::string name = settings.getString(key);
      if (name == "None" || name == "none") break;
      if (j > kOdCapacity) {
        o << " warning @initializeFromFileOD\n";
        o << " access " << a << " lists more than " << kOdCapacity
          << " observation files; the first " << kOdCapacity << " are read\n";
        break;
      }
      files.push_back(name);
    }
    obsFiles[a] = files;
  }

  // Accesses that can be used: in the scenario, listed once, with files, a
  // type that has partial derivatives, and an estimated satellite at one end.
  {
    std::vector<int> kept;
    for (int a : accessNo) {
      auto drop = [&](const std::string& why) {
        o << " warning @initializeFromFileOD\n";
        o << " access " << a << ' ' << why << "; it is not used\n";
      };
      if (a < 1 || a > ss->nAccess) {
        drop("is not an access of the scenario (1 to " + std::to_string(ss->nAccess) + ")");
        continue;
      }
      if (std::find(kept.begin(), kept.end(), a) != kept.end()) {
        drop("is listed twice");
        continue;
      }
      const TYPE_ACCESS& acc = ss->accesses[static_cast<std::size_t>(a - 1)];
      const auto files = obsFiles.find(a);
      if (files == obsFiles.end() || files->second.empty()) {
        drop("has no observation file");
        continue;
      }
      const auto used = usedComponents(acc.obsType);
      if (std::none_of(used.begin(), used.end(), [](bool u) { return u; })) {
        drop("has observation type " + std::to_string(acc.obsType) +
             ", whose measurements have no partial derivatives here");
        continue;
      }
      const bool targetEstimated =
          acc.fromType == kObjectSatellite &&
          std::find(satNo.begin(), satNo.end(), acc.fromIndex) != satNo.end();
      const bool trackerEstimated =
          acc.toType == kObjectSatellite &&
          std::find(satNo.begin(), satNo.end(), acc.toIndex) != satNo.end();
      if (acc.fromType != kObjectSatellite || (!targetEstimated && !trackerEstimated)) {
        drop("observes no estimated satellite");
        continue;
      }
      kept.push_back(a);
      // Measurement standard deviations in the file's units.
      const std::string stdKey = "errStd_obs_" + std::to_string(a);
      if (settings.hasItem(stdKey)) {
        const int K = measurementComponents(acc.obsType);
        std::vector<double> sigma = settings.getReals(stdKey, K);
        bool valid = true;
        for (int k = 0; k < K; ++k) {
          if (!used[k]) continue;
          if (!(sigma[k] > 0.0) || !std::isfinite(sigma[k])) valid = false;
          sigma[k] = fileUnitsToCanonical(componentQuantity(acc.obsType, k), sigma[k]);
        }
        if (valid) {
          obsStd[a] = sigma;
        } else {
          o << " warning @initializeFromFileOD\n";
          o << ' ' << stdKey << " needs " << K
            << " positive values; the measurements of access " << a << " get weight 1\n";
        }
      }
    }
    accessNo = kept;
    nAccess = static_cast<int>(accessNo.size());
  }

  // Element kind of the scenario.
  if (ss->eleType == 2) {
    o << " unifnished part! @initializeFromFileOD\n";
    o << " error @initializeFromFileOD\n";
    o << " Cartesian initial states (element type 2) have no element transition matrix;"
         " use element type 1 or 3\n";
    stopRun("initializeFromFileOD: Cartesian initial states (element type 2) have no element transition matrix");
  }
  if (ss->eleType != 1 && ss->eleType != 3) {
    o << " unfinished part!\n";
    o << " error @initializeFromFileOD\n";
    o << " element type " << ss->eleType
      << " has no element transition matrix; use element type 1 or 3\n";
    stopRun("initializeFromFileOD: element type " + std::to_string(ss->eleType) +
            " has no element transition matrix");
  }

  // Variable groups.
  int type = kGroupDragAndSrp;
  if (keyDrag == 0 && keySRP == 0) type = kGroupElements;
  else if (keyDrag == 1 && keySRP == 0) type = kGroupDrag;
  else if (keyDrag == 0 && keySRP == 1) type = kGroupSrp;
  if (type == kGroupSrp || type == kGroupDragAndSrp) {
    o << " error @initializeFromFileOD\n";
    o << " keyDrag = " << keyDrag << ", keySRP = " << keySRP
      << " asks for the radiation-pressure area-to-mass ratio, which cannot be estimated:"
         " its partial derivatives are not provided. Set keySRP = 0 (and keyDrag to 0 or 1).\n";
    stopRun("initializeFromFileOD: the radiation-pressure area-to-mass ratio cannot be estimated (keySRP = " +
            std::to_string(keySRP) + ")");
  }
  groups.clear();
  nPar = 0;
  for (int s : satNo) {
    TYPE_VARGROUP g;
    g.satNo = s;
    g.type = type;
    const TYPE_SATELLITE& sat = ss->satellite(s);
    if (g.hasDrag() && sat.forceSwitches[kSwitchDrag] != 1) {
      o << " warning @initializeFromFileOD\n";
      o << " satellite " << s << " has drag switched off; its amrDrag is not estimated\n";
      g.type = kGroupElements;
    }
    g.n = g.type == kGroupElements ? 6 : 7;
    g.idx.clear();
    for (int l = 0; l < g.n; ++l) g.idx.push_back(++nPar);
    groups.push_back(g);
  }
  nGroup = static_cast<int>(groups.size());

  if (ss->epochs.epochs.empty()) {
    o << " error @initializeFromFileOD\n";
    o << " the satellite scenario has no epochs\n";
    stopRun("initializeFromFileOD: the satellite scenario has no epochs");
  }
  epoch = ss->epochs.epochs.front();
  x.assign(static_cast<std::size_t>(nPar), 0.0);
  P = Matrix(nPar, nPar, 0.0);
  SS2ODs();

  // A-priori standard deviations.
  std::vector<double> sigma(6, 0.0);
  if (ss->eleType == 1 && settings.hasItem("errStd_kpl")) {
    sigma = settings.getReals("errStd_kpl", 6);
    sigma[0] *= kEarthRadiiPerKm;
    for (int k = 2; k < 6; ++k) sigma[static_cast<std::size_t>(k)] *= kRadiansPerDegree;
  } else if (ss->eleType == 3 && settings.hasItem("errStd_nsg1")) {
    sigma = settings.getReals("errStd_nsg1", 6);
    sigma[0] *= kEarthRadiiPerKm;
    for (int k : {1, 2, 5}) sigma[static_cast<std::size_t>(k)] *= kRadiansPerDegree;
  }
  const double sigmaDrag =
      settings.hasItem("errStd_amrDrag") ? settings.getReal("errStd_amrDrag") : 0.0;
  for (const TYPE_VARGROUP& g : groups) {
    for (int k = 0; k < 6; ++k) {
      const int p = g.idx[static_cast<std::size_t>(k)] - 1;
      P(p, p) = sigma[static_cast<std::size_t>(k)] * sigma[static_cast<std::size_t>(k)];
    }
    if (g.hasDrag()) {
      const int p = g.idx[6] - 1;
      P(p, p) = sigmaDrag * sigmaDrag;
    }
  }
}

void TYPE_ODSCENARIO::SS2ODs() {
  std::ostream& o = *out;
  for (const TYPE_VARGROUP& g : groups) {
    TYPE_SATELLITE& sat = ss->satellite(g.satNo);
    if (ss->eleType != sat.eleType) {
      o << " error @SS2ODs\n eleTypes are different!\n ss%eleType = " << ss->eleType
        << "\n sat%eleType = " << sat.eleType << '\n';
    }
    if (std::fabs(daysBetween(sat.initialEpoch, epoch)) > 1e-15) {
      o << " warning @SS2ODs\n epochs are different!\n satellite's initial epoch is changed to: "
        << shortestText(epoch.day) << ' ' << shortestText(epoch.sec) << '\n';
      sat.initialEpoch = epoch;
    }
    for (int k = 0; k < 6; ++k) {
      x[static_cast<std::size_t>(g.idx[static_cast<std::size_t>(k)] - 1)] =
          sat.initialState[static_cast<std::size_t>(k)];
    }
    if (g.hasDrag()) x[static_cast<std::size_t>(g.idx[6] - 1)] = sat.amrDrag;
  }
}

void TYPE_ODSCENARIO::ODS2SS() {
  std::ostream& o = *out;
  for (const TYPE_VARGROUP& g : groups) {
    TYPE_SATELLITE& sat = ss->satellite(g.satNo);
    if (ss->eleType != sat.eleType) {
      o << " error @ODS2SS\n eleTypes are different!\n ss%eleType = " << ss->eleType
        << "\n sat%eleType = " << sat.eleType << '\n';
    }
    for (int k = 0; k < 6; ++k) {
      sat.initialState[static_cast<std::size_t>(k)] =
          x[static_cast<std::size_t>(g.idx[static_cast<std::size_t>(k)] - 1)];
    }
    if (g.hasDrag()) sat.amrDrag = x[static_cast<std::size_t>(g.idx[6] - 1)];
  }
}

void TYPE_ODSCENARIO::orbitDetermination() {
  std::ostream& o = *out;
  const std::string m(trimRight(method));
  if (m == "batch") {
    orbit_determination_batch(*this);
  } else if (m == "squential" || m == "KF") {
    o << " unfinished part! @orbitDetermination\n";
    o << " the method " << m
      << " is not implemented: nothing is estimated (use method = batch)\n";
  } else {
    o << " error @subroutine orbitDetermination\n";
    o << " invalid OD method: " << m << '\n';
    o << " valid method should be one of them: batch, squential, KF\n";
  }
}

void TYPE_ODSCENARIO::loadObsData() {
  for (int a : accessNo) {
    TYPE_ACCESS& access = ss->accesses[static_cast<std::size_t>(a - 1)];
    access.obsEpochs.clear();
    access.obsData.clear();
    access.nData = 0;
    for (const std::string& file : obsFiles[a]) {
      access.readData(file, observationHeaderLines(file), false, *out);
    }
    observationFileUnitsToCanonical(access);
  }
}

void runOrbitDetermination(RunContext& context) { runOrbitDetermination(context, RunFolders{}); }

void runOrbitDetermination(RunContext& context, const RunFolders& folders) {
  TYPE_SATELLITESCENARIO scenario(context, folders);
  readScenarioFiles(scenario, folders);
  TYPE_ODSCENARIO ods(scenario, context.console());
  ods.resultFile = folders.outputFile(kOdResultFileName);
  ods.initializeFromFileOD(folders.inputFile(kOdSettingsFileName));
  ods.loadObsData();
  ods.orbitDetermination();
  scenario.clearScenario();
}

}  // namespace kesta
