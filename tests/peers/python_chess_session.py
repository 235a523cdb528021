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
A second session drives the engine over xboard, which python-chess takes
only from an engine that declares "ping" among its features: it plays from a
position set up with "setboard" whose only legal move is an en-passant
capture, and analyses a mate in one, which must show at once.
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


# White's only legal move is e5xf6 en passant.
EN_PASSANT_ONLY = "k6r/8/4n1p1/4Pp2/6K1/r7/8/8 w - f6 0 2"
MATE_IN_ONE = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1"


def XboardSession(engine_path, folder, failures):
    with chess.engine.SimpleEngine.popen_xboard([engine_path], cwd=folder, timeout=30) as engine:
        board = chess.Board(EN_PASSANT_ONLY)
        result = engine.play(board, chess.engine.Limit(time=0.3))
        if result.move != chess.Move.from_uci("e5f6"):
            failures.append(f"xboard: {result.move} played in {EN_PASSANT_ONLY}, where e5f6 is the only move")
        # The search finds the mate at once and waits: its line must be out.
        info = engine.analyse(chess.Board(MATE_IN_ONE), chess.engine.Limit(time=1))
        if not info.get("pv") or info["pv"][0] != chess.Move.from_uci("a1a8"):
            failures.append(f"xboard: the analysis of a mate in one showed {info}")
        engine.ping()
        result = engine.play(chess.Board(), chess.engine.Limit(depth=3))
        if result.move is None or result.move not in chess.Board().legal_moves:
            failures.append(f"xboard: no legal first move: {result}")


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
        XboardSession(engine_path, folder, failures)
    except (chess.engine.EngineError, chess.engine.EngineTerminatedError, TimeoutError) as error:
        failures.append(f"the session broke off: {error!r}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    # python-chess ends an xboard analysis with ".", whose answer the
    # protocol gives as a "stat01:" line, and then reads that answer as
    # unexpected: that one is no fault of the engine.
    failures += [
        m for m in collect.messages if "Unexpected engine output" in m and "Unexpected engine output: 'stat01:" not in m
    ]
    for failure in failures:
        print(f"FAIL: {failure}")
    if failures:
        return 1
    print("python-chess session: PASS (no unexpected engine output)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
