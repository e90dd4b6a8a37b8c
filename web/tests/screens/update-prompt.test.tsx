// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { checkForUpdate, type UpdateOffer, type UpdatePlugins } from "../../src/model/shell/update";
import { UpdatePrompt } from "../../src/screens/update/UpdatePrompt";
import { useUpdateOffer } from "../../src/screens/update/use-update-offer";

afterEach(cleanup);

function Harness({ toast, check }: { toast: (t: string) => void; check: () => Promise<UpdateOffer | null> }) {
  const state = useUpdateOffer(toast, check);
  return <UpdatePrompt state={state} />;
}

function offer(install: () => Promise<void>): UpdateOffer {
  return { version: "0.2.1", notes: "Fixes.", install };
}

describe("checkForUpdate", () => {
  it("offers the newer release; Update installs, then restarts", async () => {
    const calls: string[] = [];
    const plugins: UpdatePlugins = {
      check: async () => ({ version: "0.2.1", notes: "Fixes." }),
      downloadAndInstall: async () => void calls.push("install"),
      restart: async () => void calls.push("restart"),
    };
    const found = await checkForUpdate(async () => plugins);
    expect(found?.version).toBe("0.2.1");
    await found?.install();
    expect(calls).toEqual(["install", "restart"]);
  });

  it("counts every failure and a plain browser as no update", async () => {
    const failing: UpdatePlugins = {
      check: async () => Promise.reject(new Error("The update feed could not be read.")),
      downloadAndInstall: async () => undefined,
      restart: async () => undefined,
    };
    expect(await checkForUpdate(async () => failing)).toBeNull();
    expect(await checkForUpdate(async () => null)).toBeNull();
    expect(await checkForUpdate()).toBeNull();
    expect(await checkForUpdate(async () => ({ ...failing, check: async () => null }))).toBeNull();
  });
});

describe("UpdatePrompt", () => {
  it("asks once, shows the offer and disables Update while it runs", async () => {
    let finish = () => undefined as void;
    const install = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    const check = vi.fn(async () => offer(install));
    const { rerender } = render(<Harness toast={() => undefined} check={check} />);
    await screen.findByText("Zarn 0.2.1 is ready.");
    expect(screen.getByTestId("update-prompt").textContent).toBe("Zarn 0.2.1 is ready. Restarts when you say so.Update×");
    rerender(<Harness toast={() => undefined} check={check} />);
    fireEvent.click(screen.getByText("Update"));
    const busy = screen.getByText("Updating…");
    expect((busy as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(busy);
    expect(install).toHaveBeenCalledTimes(1);
    finish();
    expect(check).toHaveBeenCalledTimes(1);
  });

  it("toasts a failed install without its Error: prefix and offers Update again", async () => {
    const toast = vi.fn();
    const install = async () => Promise.reject(new Error("Error: The update does not match its signature."));
    render(<Harness toast={toast} check={async () => offer(install)} />);
    fireEvent.click(await screen.findByText("Update"));
    await waitFor(() => expect(toast).toHaveBeenCalledWith("The update does not match its signature."));
    expect((screen.getByText("Update") as HTMLButtonElement).disabled).toBe(false);
  });

  it("hides for good after Not now, and shows nothing without an update", async () => {
    render(<Harness toast={() => undefined} check={async () => offer(async () => undefined)} />);
    fireEvent.click(await screen.findByLabelText("Not now"));
    expect(screen.queryByTestId("update-prompt")).toBeNull();
    cleanup();
    const check = vi.fn(async () => null);
    render(<Harness toast={() => undefined} check={check} />);
    await waitFor(() => expect(check).toHaveBeenCalled());
    expect(screen.queryByTestId("update-prompt")).toBeNull();
  });
});
