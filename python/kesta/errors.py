"""The exceptions of kesta.

Every error of the library reaches Python as a :class:`KestaError` (or a
subclass) carrying the library's catalogue code and the calling chain of the
routine that raised it.
"""


class KestaError(Exception):
    """An error of the kesta library.

    Attributes:
        code: the catalogue code of the error (int; 16 is a bad argument,
            3001 an unknown time scale, 8/20 a data file that cannot be read).
        routine: the calling chain of the routine that raised it (str, may be
            empty).
        text: the description without code and routine (str).
    """

    def __init__(self, message, code=0, routine="", text=None):
        super().__init__(message)
        self.code = code
        self.routine = routine
        self.text = message if text is None else text


class ArgumentError(KestaError, ValueError):
    """A bad argument: wrong array shape, a value that is not finite, an
    unknown frame or time-scale name, an orbit that is no ellipse."""


class DataFileError(KestaError, OSError):
    """A data file (or the data directory) that is missing or malformed; the
    message names the file."""
