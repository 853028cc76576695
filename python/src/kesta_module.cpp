// The compiled part of the Python package kesta: thin bindings of the calls
// of kesta/api/kesta.h on NumPy arrays. The pure-Python layer
// (python/kesta/__init__.py) turns epochs and names into what these take and
// documents the units; the arrays are checked here, and every call releases
// the GIL while the library works. Library errors become the exception
// classes of kesta.errors, carrying code and routine.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "kesta/api/kesta.h"
#include "kesta/core/stop.h"

namespace py = pybind11;
namespace api = kesta::api;

namespace {

using Array = py::array_t<double, py::array::c_style | py::array::forcecast>;

// The status code of an argument the caller got wrong.
constexpr int kInvalidArguments = 16;

// Every argument check in this file ends here. It throws a KestaError with code 16, and the
// translator registered in the module turns that code into kesta.errors.ArgumentError, so the
// Python caller sees the routine name and the text.
[[noreturn]] void refuse(const std::string& routine, const std::string& text) {
  throw kesta::KestaError(kInvalidArguments, routine, text);
}

// Renders the shape the way NumPy prints it, for error texts: a (3, 6) array gives "(3, 6)", and a
// one-dimensional array of length 6 gives "(6,)" with its trailing comma.
std::string shapeText(const Array& a) {
  std::ostringstream s;
  s << '(';
  for (py::ssize_t k = 0; k < a.ndim(); ++k) s << (k ? ", " : "") << a.shape(k);
  s << (a.ndim() == 1 ? ",)" : ")");
  return s.str();
}

// A (n, 6) array of states or elements (a single row of 6 is taken as (1, 6)).
std::size_t rowsOfSix(const std::string& routine, const char* what, const Array& a) {
  // Only a flat array of exactly six becomes one row. A flat array of 12 fails the next test and
  // is refused rather than reshaped to (2, 6).
  if (a.ndim() == 1 && a.shape(0) == 6) return 1;
  if (a.ndim() != 2 || a.shape(1) != 6) {
    refuse(routine, std::string(what) + " must have shape (n, 6) or (6,), not " + shapeText(a));
  }
  // A (0, 6) array gives 0 rows, and the callers then pass empty spans to the library.
  return static_cast<std::size_t>(a.shape(0));
}

// The Array type is C-contiguous after forcecast, so the flat index follows row-major order: in a
// (2, 6) array, the fifth component of the second row is flat index 10. The scan stops at the
// first NaN or infinity it meets.
void requireFinite(const std::string& routine, const char* what, const Array& a) {
  const double* p = a.data();
  for (py::ssize_t k = 0; k < a.size(); ++k) {
    if (!std::isfinite(p[k])) {
      refuse(routine, std::string(what) + " holds a value that is not a finite number (NaN or infinite) at flat index " +
                          std::to_string(k));
    }
  }
}

// A (n, 1) column is refused, not flattened; only one-dimensional arrays give a length.
std::size_t length(const std::string& routine, const char* what, const Array& a) {
  if (a.ndim() != 1) refuse(routine, std::string(what) + " must be one-dimensional, not " + shapeText(a));
  return static_cast<std::size_t>(a.shape(0));
}

// Length checks come before the finiteness checks, so a size mismatch is reported first. The pairs
// are kept as given: day 59274 with 90000 seconds is passed on as it is, not carried into the next
// day.
std::vector<api::Epoch> epochsOf(const std::string& routine, const Array& day, const Array& seconds,
                                 api::TimeScale scale) {
  const std::size_t n = length(routine, "the epoch days", day);
  if (length(routine, "the epoch seconds", seconds) != n) refuse(routine, "epoch days and seconds differ in length");
  requireFinite(routine, "the epochs", day);
  requireFinite(routine, "the epochs", seconds);
  std::vector<api::Epoch> epochs(n);
  for (std::size_t k = 0; k < n; ++k) epochs[k] = {day.data()[k], seconds.data()[k], scale};
  return epochs;
}

// An output array of the caller's: exactly of type T, C-contiguous,
// writeable and of the shape needed.
template <class T>
py::array_t<T> writableOut(const std::string& routine, const char* what, const py::object& given,
                           std::vector<std::size_t> shape) {
  // The isinstance test on array_t<T> requires the exact dtype and does no conversion. A float32
  // array or a list is refused, because results written into a converted copy would never reach
  // the caller's object. Only the double and int32 instantiations are used here, so the size test
  // picks the dtype named in the message.
  if (!py::isinstance<py::array_t<T>>(given)) {
    refuse(routine, std::string(what) + " must be a NumPy array of " + (sizeof(T) == 8 ? "float64" : "int32"));
  }
  // Borrowing shares the caller's buffer, so the library writes its results straight into the
  // given array.
  py::array_t<T> a = py::reinterpret_borrow<py::array_t<T>>(given);
  // The && chain and the loop condition stop at the first failed test. This means shape(k) is only
  // read once the dimension count is known to match.
  bool ok = (a.flags() & py::array::c_style) && a.writeable() && a.ndim() == static_cast<py::ssize_t>(shape.size());
  for (std::size_t k = 0; ok && k < shape.size(); ++k) ok = a.shape(static_cast<py::ssize_t>(k)) == static_cast<py::ssize_t>(shape[k]);
  if (!ok) refuse(routine, std::string(what) + " must be a writeable C-contiguous array of the result's shape");
  return a;
}

// Gives py::init a plain function over the two strings. An empty directory leaves the choice to
// Data::open: the KESTA_DATA_DIR variable, then the installed directory.
api::Data openData(const std::string& directory, const std::string& installed) {
  return api::Data::open(directory, installed);
}

// Sets the Python error of a library exception: the class of kesta.errors
// named, built with (message, code, routine, text).
void setError(const char* className, int code, const std::string& routine, const std::string& text,
              const char* what) {
  // The class is looked up by name in kesta.errors each time an error is translated, so that
  // module must import. The instance is built with (message, code, routine, text) and raised as
  // the pending Python error.
  py::object cls = py::module_::import("kesta.errors").attr(className);
  py::object error = cls(what, code, routine, text);
  PyErr_SetObject(cls.ptr(), error.ptr());
}

}  // namespace

// Registers the module _kesta. Each binding converts NumPy arrays into spans or Epoch vectors with
// the GIL held, then releases the GIL around the library work itself.
PYBIND11_MODULE(_kesta, m) {
  m.doc() = "Compiled core of the kesta package (see help(kesta) for the documented interface).";

  // DataFileError is tried before KestaError, so a file error keeps its own Python class. An
  // exception of any other type leaves this translator, and pybind11's other translators handle
  // it.
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const kesta::DataFileError& e) {
      setError("DataFileError", e.code(), e.routine(), e.text(), e.what());
    } catch (const kesta::KestaError& e) {
      // Bad arguments, unknown scale names, orbits that are no ellipse and
      // gravity degrees out of range are the caller's arguments.
      const int c = e.code();
      // Code 16 from this file and the four listed library codes become ArgumentError; every other
      // code becomes KestaError.
      const bool argument = c == kInvalidArguments || c == 3001 || c == 2001 || c == 2002 || c == 7001;
      setError(argument ? "ArgumentError" : "KestaError", c, e.routine(), e.text(), e.what());
    } catch (const kesta::ProgramStop& e) {
      // A ProgramStop carries no code or routine, so it is raised with code 0, an empty routine,
      // and its message used as both message and text.
      setError("KestaError", 0, "", e.what(), e.what());
    }
  });

  // Both constructor arguments default to empty strings. load_all releases the GIL because it
  // reads every table of the directory.
  py::class_<api::Data>(m, "Data", "A data directory and the tables read from it on first use.")
      .def(py::init(&openData), py::arg("directory") = "", py::arg("installed") = "")
      .def_property_readonly("directory", &api::Data::directory)
      .def_property_readonly("reason", &api::Data::reason)
      .def("load_all", &api::Data::loadAll, py::call_guard<py::gil_scoped_release>());

  // Exposes the fields of ForceModelSettings read-write under snake_case names. The starting
  // values are those of its default constructor, and Python sets the fields one by one.
  py::class_<api::ForceModelSettings>(m, "ForceModel")
      .def(py::init<>())
      .def_readwrite("gravity_degree", &api::ForceModelSettings::gravityDegree)
      .def_readwrite("tesseral", &api::ForceModelSettings::tesseralTerms)
      .def_readwrite("moon", &api::ForceModelSettings::moon)
      .def_readwrite("lunar_tide", &api::ForceModelSettings::lunarTide)
      .def_readwrite("sun", &api::ForceModelSettings::sun)
      .def_readwrite("solar_tide", &api::ForceModelSettings::solarTide)
      .def_readwrite("radiation_pressure", &api::ForceModelSettings::radiationPressure)
      .def_readwrite("drag", &api::ForceModelSettings::drag)
      .def_readwrite("relativity", &api::ForceModelSettings::relativity)
      .def_readwrite("drag_coefficient", &api::ForceModelSettings::dragCoefficient)
      .def_readwrite("drag_area_to_mass", &api::ForceModelSettings::dragAreaToMassM2Kg)
      .def_readwrite("f107", &api::ForceModelSettings::f107)
      .def_readwrite("ap", &api::ForceModelSettings::ap)
      .def_readwrite("reflectivity", &api::ForceModelSettings::reflectivity)
      .def_readwrite("radiation_area_to_mass", &api::ForceModelSettings::radiationAreaToMassM2Kg);

  // Both factory methods return a (catalogue, warnings) tuple. The warnings are the text the TLE
  // reader wrote to a local string stream, and they are empty when it wrote nothing.
  py::class_<api::Catalogue>(m, "Catalogue")
      .def_static(
          "read_file",
          [](const std::string& fileName) {
            std::ostringstream warnings;
            // The immediately invoked lambda limits the GIL release to the file read. The GIL is
            // held again before py::make_tuple builds Python objects.
            api::Catalogue c = [&] {
              py::gil_scoped_release release;
              return api::Catalogue::readFile(fileName, &warnings);
            }();
            return py::make_tuple(c, warnings.str());
          },
          py::arg("file_name"))
      .def_static(
          "from_text",
          [](const std::string& text) {
            std::ostringstream warnings;
            // Parsing text held in memory runs with the GIL held.
            api::Catalogue c = api::Catalogue::fromText(text, &warnings);
            return py::make_tuple(c, warnings.str());
          },
          py::arg("text"))
      .def("__len__", &api::Catalogue::size)
      .def("numbers",
           [](const api::Catalogue& c) {
             // Builds a new int32 array with one catalogue number per record, in catalogue order.
             py::array_t<std::int32_t> out(static_cast<py::ssize_t>(c.size()));
             for (std::size_t i = 0; i < c.size(); ++i) out.mutable_data()[i] = c.catalogueNumber(i);
             return out;
           })
      .def("names",
           [](const api::Catalogue& c) {
             std::vector<std::string> names;
             for (std::size_t i = 0; i < c.size(); ++i) names.push_back(c.name(i));
             return names;
           })
      .def("lines",
           [](const api::Catalogue& c) {
             std::vector<std::pair<std::string, std::string>> lines;
             for (std::size_t i = 0; i < c.size(); ++i) lines.emplace_back(c.line1(i), c.line2(i));
             return lines;
           })
      .def("epochs", [](const api::Catalogue& c) {
        // Returns two parallel float64 arrays: the UTC MJD day and the seconds of day of each
        // record's epoch, as Catalogue::epoch splits them.
        py::array_t<double> day(static_cast<py::ssize_t>(c.size())), seconds(static_cast<py::ssize_t>(c.size()));
        for (std::size_t i = 0; i < c.size(); ++i) {
          const api::Epoch e = c.epoch(i);
          day.mutable_data()[i] = e.mjdDay;
          seconds.mutable_data()[i] = e.seconds;
        }
        return py::make_tuple(day, seconds);
      });

  m.def(
      "sgp4",
      [](const api::Data& data, const api::Catalogue& catalogue, const Array& times, bool mjdTimes,
         const std::string& frame, int gravity, unsigned threads, const py::object& outStates,
         const py::object& outStatus) {
        const std::string routine = "kesta.sgp4";
        const std::size_t n = catalogue.size();
        // Times must be one-dimensional and finite. sgp4Catalogue then checks each value's size
        // against the mjd_times flag.
        const std::size_t t = length(routine, "times", times);
        requireFinite(routine, "times", times);
        // The caller's arrays when given (filled in place: a repeated call
        // then touches no fresh memory), else new ones.
        py::array_t<double> states = outStates.is_none()
                                         ? py::array_t<double>({static_cast<py::ssize_t>(n),
                                                                static_cast<py::ssize_t>(t), py::ssize_t{6}})
                                         : writableOut<double>(routine, "out states", outStates, {n, t, 6});
        // Given arrays must match exactly: states of shape (n, t, 6) in float64, and status of
        // shape (n,) in int32.
        py::array_t<std::int32_t> status = outStatus.is_none()
                                               ? py::array_t<std::int32_t>(static_cast<py::ssize_t>(n))
                                               : writableOut<std::int32_t>(routine, "out status", outStatus, {n});
        {
          // With the GIL released, the work touches only raw buffers and the catalogue. The
          // library writes Sgp4Status values into a local vector, which are then copied as int32
          // codes.
          py::gil_scoped_release release;
          std::vector<api::Sgp4Status> codes(n);
          // Sgp4Settings is built positionally as {frame, gravity, threads}. The output span
          // covers all n·t·6 doubles of the C-contiguous states array.
          api::sgp4Catalogue(data, catalogue, std::span<const double>(times.data(), t),
                             mjdTimes ? api::Sgp4Times::MjdUtc : api::Sgp4Times::DaysSinceEpoch,
                             api::Sgp4Settings{frame, gravity, threads},
                             std::span<double>(states.mutable_data(), n * t * 6), codes);
          for (std::size_t i = 0; i < n; ++i) status.mutable_data()[i] = static_cast<std::int32_t>(codes[i]);
        }
        return py::make_tuple(states, status);
      },
      py::arg("data"), py::arg("catalogue"), py::arg("times"), py::arg("mjd_times"), py::arg("frame"),
      py::arg("gravity"), py::arg("threads"), py::arg("out_states") = py::none(), py::arg("out_status") = py::none());

  m.def(
      "convert_time",
      [](const api::Data& data, const Array& day, const Array& seconds, const std::string& from,
         const std::string& to) {
        const std::string routine = "kesta.convert_time";
        // Scale names are resolved before the arrays are looked at, so an unknown name is reported
        // with its own error code first.
        const api::TimeScale source = api::timeScaleNamed(from);
        const api::TimeScale target = api::timeScaleNamed(to);
        std::vector<api::Epoch> epochs = epochsOf(routine, day, seconds, source);
        const std::size_t n = epochs.size();
        py::array_t<double> outDay(static_cast<py::ssize_t>(n)), outSeconds(static_cast<py::ssize_t>(n));
        {
          py::gil_scoped_release release;
          // The same vector serves as input and output. convertTime computes each out[i] from
          // in[i] alone, so converting in place gives the same results.
          api::convertTime(data, epochs, target, epochs);
          for (std::size_t k = 0; k < n; ++k) {
            outDay.mutable_data()[k] = epochs[k].mjdDay;
            outSeconds.mutable_data()[k] = epochs[k].seconds;
          }
        }
        return py::make_tuple(outDay, outSeconds);
      },
      py::arg("data"), py::arg("day"), py::arg("seconds"), py::arg("from_scale"), py::arg("to_scale"));

  m.def(
      "convert_frame",
      [](const api::Data& data, const Array& states, const Array& day, const Array& seconds,
         const std::string& scale, const std::string& from, const std::string& to) {
        const std::string routine = "kesta.convert_frame";
        // A single (6,) state is read as one row, and the result is then shaped (1, 6).
        const std::size_t n = rowsOfSix(routine, "states", states);
        requireFinite(routine, "states", states);
        // The epoch arrays may hold one epoch for all states or one per state; convertFrame
        // refuses any other count.
        const std::vector<api::Epoch> epochs = epochsOf(routine, day, seconds, api::timeScaleNamed(scale));
        py::array_t<double> out({static_cast<py::ssize_t>(n), py::ssize_t{6}});
        {
          py::gil_scoped_release release;
          api::convertFrame(data, std::span<const double>(states.data(), n * 6), epochs, from, to,
                            std::span<double>(out.mutable_data(), n * 6));
        }
        return out;
      },
      py::arg("data"), py::arg("states"), py::arg("day"), py::arg("seconds"), py::arg("scale"), py::arg("from_frame"),
      py::arg("to_frame"));

  m.def(
      "predict",
      [](const api::Data& data, const Array& elements, const Array& epochDay, const Array& epochSeconds,
         const std::string& epochScale, const std::vector<api::ForceModelSettings>& forces,
         const std::vector<std::string>& names, const py::object& grid, const Array& day, const Array& seconds,
         const std::string& scale, unsigned threads) {
        const std::string routine = "kesta.predict";
        const std::size_t n = rowsOfSix(routine, "elements", elements);
        requireFinite(routine, "elements", elements);
        const std::vector<api::Epoch> starts =
            epochsOf(routine, epochDay, epochSeconds, api::timeScaleNamed(epochScale));
        // Every per-satellite input must have exactly n entries: the epochs, the force models and
        // the names.
        if (starts.size() != n || forces.size() != n || names.size() != n) {
          refuse(routine, "give one epoch, force model and name per satellite");
        }
        std::vector<api::Satellite> satellites(n);
        for (std::size_t i = 0; i < n; ++i) {
          const double* e = elements.data() + 6 * i;
          // The six numbers are taken in the order of ClassicalElements: semi-major axis in km,
          // eccentricity, then inclination, RAAN, argument of perigee and mean anomaly in degrees.
          satellites[i] = {starts[i], {e[0], e[1], e[2], e[3], e[4], e[5]}, forces[i], names[i]};
        }
        // grid: None (epochs given as day/seconds) or (first day, first seconds, step s, count).
        std::vector<api::Epoch> epochs;
        api::EpochGrid evenGrid;
        // With a grid tuple, the day and seconds arrays are ignored. Without one, they are the
        // output epochs.
        const bool even = !grid.is_none();
        if (even) {
          const auto g = grid.cast<std::tuple<double, double, double, long long>>();
          // The count is checked while it is still signed, because a count of -1 cast to size_t
          // would become a huge number.
          if (std::get<3>(g) < 1) refuse(routine, "the number of epochs must be at least 1");
          evenGrid = {{std::get<0>(g), std::get<1>(g), api::timeScaleNamed(scale)}, std::get<2>(g),
                      static_cast<std::size_t>(std::get<3>(g))};
        } else {
          epochs = epochsOf(routine, day, seconds, api::timeScaleNamed(scale));
        }
        // The number of output epochs per satellite, which fixes the (n, t, 6) shape of the
        // states.
        const std::size_t t = even ? evenGrid.count : epochs.size();
        py::array_t<double> states({static_cast<py::ssize_t>(n), static_cast<py::ssize_t>(t), py::ssize_t{6}});
        py::array_t<std::int32_t> status(static_cast<py::ssize_t>(n));
        {
          py::gil_scoped_release release;
          std::vector<api::PredictionStatus> codes(n);
          const std::span<double> out(states.mutable_data(), n * t * 6);
          if (even) {
            // Both overloads write every satellite's rows and one PredictionStatus each. The codes
            // are then copied as int32.
            api::predictNumerical(data, satellites, evenGrid, threads, out, codes);
          } else {
            api::predictNumerical(data, satellites, epochs, threads, out, codes);
          }
          for (std::size_t i = 0; i < n; ++i) status.mutable_data()[i] = static_cast<std::int32_t>(codes[i]);
        }
        return py::make_tuple(states, status);
      },
      py::arg("data"), py::arg("elements"), py::arg("epoch_day"), py::arg("epoch_seconds"), py::arg("epoch_scale"),
      py::arg("forces"), py::arg("names"), py::arg("grid"), py::arg("day"), py::arg("seconds"), py::arg("scale"),
      py::arg("threads"));

  m.def(
      "observe",
      [](const api::Data& data, const Array& elements, double epochDay, double epochSeconds, const std::string& scale,
         const api::ForceModelSettings& forces, const std::tuple<double, double, double>& site, int type,
         const std::tuple<double, double, double, long long>& grid, double minElevationDeg) {
        const std::string routine = "kesta.observe";
        // This binding accepts exactly one row of elements.
        if (rowsOfSix(routine, "elements", elements) != 1) refuse(routine, "give the elements of one satellite");
        requireFinite(routine, "elements", elements);
        const api::TimeScale ts = api::timeScaleNamed(scale);
        const double* e = elements.data();
        // The satellite gets an empty name, so library error texts call it "satellite 1". One
        // scale serves both the element epoch and the grid.
        const api::Satellite sat{{epochDay, epochSeconds, ts}, {e[0], e[1], e[2], e[3], e[4], e[5]}, forces, ""};
        const api::Station station{std::get<0>(site), std::get<1>(site), std::get<2>(site)};
        // A count below 1 is refused here, for the same reason as in predict.
        if (std::get<3>(grid) < 1) refuse(routine, "the number of epochs must be at least 1");
        const api::EpochGrid epochs{{std::get<0>(grid), std::get<1>(grid), ts}, std::get<2>(grid),
                                    static_cast<std::size_t>(std::get<3>(grid))};
        // An unknown type is refused before any array is made. k is the number of values per
        // epoch, which sets the (count, k) shape.
        const std::size_t k = api::observationValueCount(type);
        py::array_t<double> values({static_cast<py::ssize_t>(epochs.count), static_cast<py::ssize_t>(k)});
        py::array_t<bool> visible(static_cast<py::ssize_t>(epochs.count));
        {
          py::gil_scoped_release release;
          std::vector<std::uint8_t> flags(epochs.count);
          api::observeFromStation(data, sat, station, type, epochs, minElevationDeg,
                                  std::span<double>(values.mutable_data(), epochs.count * k), flags);
          // The library marks visible epochs with 1 in a byte vector; these become a NumPy bool
          // array.
          for (std::size_t j = 0; j < epochs.count; ++j) visible.mutable_data()[j] = flags[j] != 0;
        }
        return py::make_tuple(values, visible);
      },
      py::arg("data"), py::arg("elements"), py::arg("epoch_day"), py::arg("epoch_seconds"), py::arg("scale"),
      py::arg("forces"), py::arg("station"), py::arg("type"), py::arg("grid"), py::arg("min_elevation"));
  m.def(
      "simulate_observations",
      [](const api::Data& data, const std::string& input, const std::string& output) {
        // The call guard releases the GIL for the whole run. The returned string is the console
        // text of the run.
        return api::simulateObservations(data, api::ScenarioFolders{input, output});
      },
      py::arg("data"), py::arg("input"), py::arg("output"), py::call_guard<py::gil_scoped_release>());
  m.def(
      "determine_orbits",
      [](const api::Data& data, const std::string& input, const std::string& output) {
        // Same as simulate_observations, but for an orbit-determination run over the scenario
        // folders.
        return api::determineOrbits(data, api::ScenarioFolders{input, output});
      },
      py::arg("data"), py::arg("input"), py::arg("output"), py::call_guard<py::gil_scoped_release>());
  m.def(
      "determine_orbits_from",
      [](const api::Data& data, const std::string& input, const std::string& output, const py::list& accesses) {
        // Each item: (access, type, epoch days, epoch seconds, values).
        const std::string routine = "determine_orbits_from";
        std::vector<api::AccessObservations> observations;
        for (const py::handle item : accesses) {
          // Python objects are cast and checked with the GIL held. The GIL is released only for
          // the run itself.
          const auto t = item.cast<py::tuple>();
          if (t.size() != 5) refuse(routine, "an access's observations are (access, type, days, seconds, values)");
          api::AccessObservations& a = observations.emplace_back();
          a.access = t[0].cast<int>();
          a.type = t[1].cast<int>();
          const std::string who = "the observations of access " + std::to_string(a.access);
          const std::size_t k = api::observationValueCount(a.type);
          const Array day = t[2].cast<Array>(), seconds = t[3].cast<Array>(), values = t[4].cast<Array>();
          // Epochs given with the observations are read as UTC.
          a.epochs = epochsOf(routine, day, seconds, api::TimeScale::UTC);
          const std::size_t n = a.epochs.size();
          // Values must be (n, k). When a type has one value per epoch, a flat (n,) array is also
          // accepted. For example, a two-valued type at 5 epochs needs shape (5, 2).
          const bool shaped = (values.ndim() == 2 && values.shape(0) == static_cast<py::ssize_t>(n) &&
                               values.shape(1) == static_cast<py::ssize_t>(k)) ||
                              (values.ndim() == 1 && k == 1 && values.shape(0) == static_cast<py::ssize_t>(n));
          if (!shaped) {
            refuse(routine, who + ": values of type " + std::to_string(a.type) + " at " + std::to_string(n) +
                                " epochs must have shape (" + std::to_string(n) + ", " + std::to_string(k) +
                                "), not " + shapeText(values));
          }
          // Values are copied row by row in C order, k numbers per epoch.
          a.values.assign(values.data(), values.data() + values.size());
        }
        py::gil_scoped_release release;
        return api::determineOrbits(data, api::ScenarioFolders{input, output}, observations);
      },
      py::arg("data"), py::arg("input"), py::arg("output"), py::arg("observations"));
  m.def("frame_names", &api::frameNames);
  // The scale argument of fromCalendar is left at its default, and only the day and seconds pair
  // is returned.
  m.def("calendar_epoch", [](int y, int mo, int d, int h, int mi, double s) {
    const api::Epoch e = api::Epoch::fromCalendar(y, mo, d, h, mi, s);
    return py::make_tuple(e.mjdDay, e.seconds);
  });
}
