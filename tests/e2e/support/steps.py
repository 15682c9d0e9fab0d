"""The screenshots and the step runner the end-to-end tests share."""
import os
import shutil
import traceback

import xwindows

SCREEN = os.environ.get("A11Y_SCREEN", "1600x1000x24").rsplit("x", 1)[0]


class Steps:
    def __init__(self, out):
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        self.out = out
        self.count = 0

    def shot(self, name, client=None):
        """A numbered screenshot of the whole screen, client's windows raised first."""
        if client:
            client.front()
        self.count += 1
        xwindows.screenshot(os.path.join(self.out, "%02d-%s.png" % (self.count, name)), SCREEN)

    def run(self, steps, pending=None, after=None, on_failure=None):
        """Runs (name, function) steps in order and stops at the first that fails, with a
        screenshot of it. A failed step listed in pending (name: the work it waits for) is
        reported as XFAIL and the run goes on. after(name) runs after each passed step,
        on_failure() after a failed one. Returns 0, 1, or 77 when only pending steps failed."""
        pending = pending or {}
        status = 0
        for name, step in steps:
            print("step", name, flush=True)
            try:
                step()
            except Exception as error:
                self.shot(name + "-failed")
                if name in pending:
                    print("XFAIL %s: %s (%s)" % (name, pending[name], error), flush=True)
                    status = status or 77
                    continue
                print("FAIL %s: %s" % (name, error), flush=True)
                traceback.print_exc()
                if on_failure:
                    on_failure()
                return 1
            if after:
                after(name)
            if name in pending:
                print("XPASS %s: drop it from the pending steps" % name, flush=True)
        return status
