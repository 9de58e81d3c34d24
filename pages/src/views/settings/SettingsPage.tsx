export function SettingsPage() {
  return <div class="settings-page">Vortixa</div>;
}
