// The push-to-talk meter of God's eye; the bars' shapes and the states' looks come from the model.
import { voiceBarSpecs, type VoiceBar } from "../../model/godseye/godseye-keys";
import { VOICE_STATES, type VoiceState } from "../../model/godseye/push-to-talk";
import { useCssVars } from "../css-vars";

const BARS = voiceBarSpecs();

function Bar({ bar }: { bar: VoiceBar }) {
  const ref = useCssVars<HTMLSpanElement>({ "--bar-h": `${bar.height}px`, "--bar-dur": bar.duration, "--bar-delay": bar.delay });
  return <span ref={ref} className="zdx-ge-bar" />;
}

/** The 32 voice bars, scaled and coloured by the shown state, and its label. */
export function VoiceBars({ state }: { state: VoiceState }) {
  const look = VOICE_STATES[state];
  const ref = useCssVars<HTMLDivElement>({ "--bar-scale": look.scale, "--bar-colour": look.colour });
  return (
    <div ref={ref} className="zdx-ge-voice" data-state={state}>
      <div className="zdx-ge-bars" aria-hidden="true">
        {BARS.map((bar, n) => (
          <Bar key={n} bar={bar} />
        ))}
      </div>
      <span className="zdx-ge-state">{look.label}</span>
    </div>
  );
}
