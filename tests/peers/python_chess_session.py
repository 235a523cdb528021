#!/usr/bin/env python3
"""The engine driven by python-chess (chess.engine), the client library most
scripts and bots use: it must take the engine's options, and nothing the
engine prints may be a line it does not expect. python-chess logs such a line
as "Unexpected engine output" and stricter front ends take it for a protocol
error.

    python_chess_session.py ENGINE DATA_DIR

DATA_DIR holds values.txt, copied into a scratch working directory. The
session sets OpeningsBook to a missing file (the engine reports it), analyses
a position, and plays two moves with pondering, which python-chess turns into
"setoption name Ponder value true", "go ponder" and "ponderhit" or "stop".
Exit code 77 (skip) when python-chess cannot be imported.
"""
import logging
import os
import shutil
import sys
import tempfile

SKIP = 77

try:
    import chess
    import chess.engine
except ImportError:
    print("SKIP: python-chess (the chess package) is not importable; set PYTHONPATH to its folder")
    sys.exit(SKIP)


class Collect(logging.Handler):
    def __init__(self):
        super().__init__(logging.WARNING)
        self.messages = []

    def emit(self, record):
        self.messages.append(record.getMessage())


def Session(engine_path, folder, failures):
    missing_book = os.path.join(folder, "missing.vop")
    with chess.engine.SimpleEngine.popen_uci([engine_path], cwd=folder, timeout=30) as engine:
        ponder = engine.options.get("Ponder")
        if ponder is None or ponder.type != "check" or ponder.default is not False:
            failures.append(f"no check option Ponder with default false among {sorted(engine.options)}")
        board = chess.Board("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1")
        # The option goes out inside the analysis command, so the engine's
        # report of the missing book arrives while python-chess reads it.
        info = engine.analyse(board, chess.engine.Limit(depth=4), options={"OpeningsBook": missing_book})
        if not info.get("pv") or not board.is_legal(info["pv"][0]):
            failures.append(f"analysis without a legal principal variation: {info}")
        engine.ping()
        game = object()
        board = chess.Board()
        for _ in range(2):
            result = engine.play(board, chess.engine.Limit(depth=3), ponder=True, game=game)
            if result.move is None or not board.is_legal(result.move):
                failures.append(f"no legal move in {board.fen()}: {result}")
                return
            board.push(result.move)
            # The reply the engine ponders on, so that the next play is a
            # ponderhit.
            reply = result.ponder if result.ponder in board.legal_moves else next(iter(board.legal_moves))
            board.push(reply)


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    engine_path, data_dir = os.path.abspath(sys.argv[1]), sys.argv[2]
    collect = Collect()
    logging.getLogger("chess.engine").addHandler(collect)
    folder = tempfile.mkdtemp(prefix="dravelnor_python_chess_")
    failures = []
    try:
        shutil.copy(os.path.join(data_dir, "values.txt"), folder)
        Session(engine_path, folder, failures)
    except (chess.engine.EngineError, chess.engine.EngineTerminatedError, TimeoutError) as error:
        failures.append(f"the session broke off: {error!r}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    failures += [m for m in collect.messages if "Unexpected engine output" in m]
    for failure in failures:
        print(f"FAIL: {failure}")
    if failures:
        return 1
    print("python-chess session: PASS (no unexpected engine output)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
